#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_system.h"
#include "platform/zip/archive_entry.h"
#include "platform/zip/member_stream.h"
#include "platform/zip/zip_archive.h"

namespace zelk {

// The files of one ZIP archive, named by paths inside it: the archive's top is the top folder
// (`..` there stays there), and a path's parts are found by the DOS name rules of the host's
// own files, against the members' raw name bytes. An archive that could not be opened is no
// folder at all: a search in it finds nothing and an open through it is error 76.
class ArchiveFileSystem : public FileSystem {
  public:
    explicit ArchiveFileSystem(std::unique_ptr<ZipArchive> archive);

    std::string findFirst(std::string_view mask) override;
    int openForReading(std::string_view name, FileHandle& handle) override;
    int read(FileHandle handle, std::span<std::uint8_t> buffer, std::size_t& bytes_read) override;
    int close(FileHandle handle) override;

    // Moves an open file to a byte counted from its start; see MemberStream::seekTo.
    int seek(FileHandle handle, std::uint64_t offset);

    // The entries of the folder a path inside the archive names exactly (see
    // ZipArchive::folderAt); nothing when it names no folder or the archive is unusable.
    std::optional<std::vector<ArchiveEntry>> listFolder(std::string_view path) const;

    bool isFolder() const { return archive_ != nullptr; }
    int openFiles() const { return static_cast<int>(open_.size()); }

  private:
    using EntryId = ZipArchive::EntryId;
    enum class Wanted { kFolder, kAnyEntry, kVisibleFile };

    std::optional<EntryId> entryNamed(EntryId folder, std::string_view name, Wanted wanted) const;
    std::optional<EntryId> resolveComponent(EntryId folder, std::string_view component,
                                            Wanted wanted) const;
    // The folder that the parts before `count` lead to, following `.` and `..`.
    std::optional<EntryId> walkFolders(const std::vector<std::string>& components,
                                       std::size_t count) const;

    std::unique_ptr<ZipArchive> archive_;
    // After the archive, so that open members are closed before the archive goes.
    std::map<FileHandle, std::unique_ptr<MemberStream>> open_;
    FileHandle next_handle_ = 1;
};

}  // namespace zelk
