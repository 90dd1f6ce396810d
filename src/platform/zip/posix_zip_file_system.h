#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/posix/posix_file_system.h"
#include "platform/zip/member_stream.h"
#include "platform/zip/zip_archive.h"

namespace zelk {

// Files on a Linux file system in which a regular file holding an intact ZIP archive is a
// folder, its members found by the same DOS rules as on disk (docs/archives.md says how).
// A listing calls an archive a regular file, since telling would mean reading every file of
// the folder where the rules ask about only the few they could take. Archives stay open for
// the paths that follow, a few at most, since each may hold its bounds' worth of entries.
class PosixZipFileSystem : public PosixFileSystem {
  public:
    // The viewer goes back to the magazine's own archive for every article, and a catalogue
    // may name files in a few archives beside it; each open archive may hold up to the bounds'
    // worth of entries.
    static constexpr std::size_t kMostOpenArchives = 4;

    explicit PosixZipFileSystem(const ZipArchive::Bounds& bounds = {}) : bounds_(bounds) {}
    ~PosixZipFileSystem() override = default;

    int read(FileHandle handle, std::span<std::uint8_t> buffer, std::size_t& bytes_read) override;
    int close(FileHandle handle) override;
    // A member lies at its archive's path (links followed) and its path inside the archive.
    std::string locationOf(FileHandle handle) override;

    int openMembers() const { return static_cast<int>(members_.size()); }
    int openArchives() const { return static_cast<int>(archives_.size()); }
    // Archives opened so far, those opened again after being closed included.
    int archiveOpenings() const { return openings_; }

  protected:
    std::string hostFolder(std::string_view host_path) override;
    std::string enter(const std::string& folder, std::string_view host_name) override;
    void forEachEntry(const std::string& folder,
                      const std::function<void(FolderEntry)>& take) override;
    std::optional<EntryKind> kindOf(const std::string& folder, std::string_view host_name) override;
    int openResolved(const ResolvedName& name, FileHandle& handle) override;

  private:
    using EntryId = ZipArchive::EntryId;

    using Serial = std::uint64_t;
    // A folder inside an archive. Its text begins with a NUL, which no host path holds, so it
    // is never taken for one. It names the archive by the serial number of its opening, so a
    // place in an archive that was closed since is nowhere.
    struct Place {
        Serial archive = 0;
        EntryId folder = ZipArchive::kTop;
        std::string outside;  // the host folder that holds the archive, where ".." at its top leads
    };
    static std::string placeText(const Place& place);
    // The place a folder's text names; nothing for a host folder.
    std::optional<Place> placeOf(const std::string& folder) const;
    struct OpenArchive;
    // The open archive of a place; nullptr when it was closed since.
    OpenArchive* openArchiveOf(const Place& place);
    ZipArchive* archiveOf(const Place& place);

    // The archive a host path names, opened when first named; nothing when the path names no
    // regular file or the file holds no intact archive.
    std::optional<Serial> archiveAt(const std::string& host_path);
    // Closes the archive used longest ago whose members are all closed, when the most are open.
    void makeRoomForAnArchive();
    // The folder of a host path that runs through an archive file: its part inside, taken
    // exactly, below the archive's top.
    std::optional<std::string> throughArchive(std::string_view host_path);

    using FileIdentity = std::pair<dev_t, ino_t>;
    using FileVersion = std::tuple<off_t, time_t, long>;  // size, time of the last change
    struct Probe {
        FileVersion version;
        bool archive = false;
        std::optional<Serial> open;  // the opening that is open now
    };
    struct OpenArchive {
        Serial serial = 0;
        FileIdentity identity;
        std::string location;  // the archive file's path, every link followed
        std::unique_ptr<ZipArchive> archive;
        int open_members = 0;
        std::uint64_t last_used = 0;
    };
    struct OpenMember {
        std::unique_ptr<MemberStream> stream;
        Serial archive = 0;
        std::string location;
    };

    ZipArchive::Bounds bounds_;
    std::vector<OpenArchive> archives_;
    std::map<FileIdentity, Probe> probed_;  // every regular file asked about
    Serial next_serial_ = 1;
    std::uint64_t uses_ = 0;
    int openings_ = 0;
    // After the archives, so that open members are closed before their archive goes. Their
    // handles are negative, apart from the host's descriptors.
    std::map<FileHandle, OpenMember> members_;
    FileHandle next_member_handle_ = -1;
};

}  // namespace zelk
