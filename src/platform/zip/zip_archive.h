#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/folder_entry.h"
#include "platform/zip/archive_directory.h"
#include "platform/zip/archive_entry.h"
#include "platform/zip/archive_member.h"
#include "platform/zip/archive_source.h"
#include "platform/zip/member_stream.h"

struct zip;

namespace zelk {

struct ZipLibrary;

// A ZIP archive opened read-only, once, and seen as a tree of folders and files: the folders
// that member paths imply are folders, as are members whose names end in a separator. Member
// names are placed by the rules of archive_path.h, so none lies outside the archive. When two
// members land on the same path, the first in the directory is the one found. Nothing is ever
// unpacked to disk or written. A directory larger than the bounds, or whose members overlap, is
// a damaged one (archive_directory.h), and the archive is then no archive at all.
//
// Opening raises the error stop 14 when memory runs out, in the archive library as in the code
// here, and ends with EndRequest when the stop check says so between its steps: the default
// asks whether the process was asked to end (platform/posix/stop_request.h).
class ZipArchive {
  public:
    using EntryId = std::uint32_t;
    using Bounds = ArchiveDirectory::Bounds;
    using StopCheck = ArchiveSource::StopCheck;
    static constexpr EntryId kTop = 0;
    // Where a name that is no folder of the archive leads: a folder that holds nothing, below
    // which every open fails as a missing path does.
    static constexpr EntryId kNowhere = UINT32_MAX;

    // The archive in a regular file, known by its content whatever its name; nothing when the
    // file is no ZIP archive, cannot be read, or its directory is damaged.
    static std::unique_ptr<ZipArchive> openFile(const std::string& host_path,
                                                const Bounds& bounds = {},
                                                const StopCheck& stop = defaultStopCheck());
    // The same for an archive held in memory; the bytes must outlive the archive.
    static std::unique_ptr<ZipArchive> openBytes(std::span<const std::uint8_t> bytes,
                                                 const Bounds& bounds = {},
                                                 const StopCheck& stop = defaultStopCheck());
    static StopCheck defaultStopCheck();

    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;
    ~ZipArchive();

    // The members as the directory lists them, also those whose path no lookup reaches.
    std::uint64_t memberCount() const;
    ArchiveMember member(std::uint64_t index) const;

    // The folder named by a path inside the archive, its parts (cut at / or \) compared byte
    // for byte; "" is the top.
    std::optional<EntryId> folderAt(std::string_view path) const;
    // A folder's entries in byte order of their names, a folder before a file of one name.
    std::vector<ArchiveEntry> entries(EntryId folder) const;
    std::optional<EntryId> child(EntryId folder, std::string_view name, EntryKind kind) const;
    EntryId parent(EntryId entry) const { return nodes_[entry].parent; }
    // The entry's path from the top, its parts' raw bytes joined by "/"; "" for the top.
    std::string pathOf(EntryId entry) const;
    EntryKind kind(EntryId entry) const { return nodes_[entry].kind; }

    // A file entry's bytes from the start, or the error number of the failure (0 on success).
    int openEntry(EntryId file, std::unique_ptr<MemberStream>& stream);

    // The folders as the name rules walk them (core/files/folder_tree.h), by exact names. The
    // folder reached from a folder through "." (itself), ".." (its parent; the top's is the
    // top) or the name of a folder inside it; kNowhere for any other name.
    EntryId enter(EntryId folder, std::string_view name) const;
    // A folder's entries, each name with its code page 437 form as the member's flag reads it.
    void forEachEntry(EntryId folder, const std::function<void(FolderEntry)>& take) const;
    // The kind of the entry of exactly this name; a file where a folder shares its name.
    std::optional<EntryKind> kindOf(EntryId folder, std::string_view name) const;
    // Opens the file of exactly this name in a folder, with the answers a disk gives: 76 when
    // the folder is nowhere or a file is named as a folder, 75 for a folder, 53 when there is
    // nothing of the name, else as openEntry. An empty name is the folder itself.
    int openMember(EntryId folder, std::string_view name, bool names_folder,
                   std::unique_ptr<MemberStream>& stream);

  private:
    static constexpr std::uint32_t kNoMember = UINT32_MAX;

    struct Node {
        std::string_view name;  // the library's copy of the member's name holds the bytes
        EntryId parent = kTop;
        std::uint32_t member = kNoMember;
        EntryKind kind = EntryKind::kFolder;
        bool utf8 = false;
    };

    ZipArchive(std::unique_ptr<ArchiveSource> source, zip* archive);
    static std::unique_ptr<ZipArchive> open(std::unique_ptr<ArchiveSource> source,
                                            const Bounds& bounds, const StopCheck& stop);
    static std::unique_ptr<ZipArchive> openChecked(std::unique_ptr<ArchiveSource> source,
                                                   const Bounds& bounds, const StopCheck& stop);
    bool buildTree(const ArchiveDirectory& directory, const StopCheck& stop);
    bool nameIsUtf8(std::uint64_t index, const char* raw_name) const;
    // Raises the error stop 14 when the library's last failure was memory that ran out, by its
    // own error or by the system's (errno cleared before the call).
    void throwIfOutOfMemory() const;

    const ZipLibrary& library_;
    // What the archive reads through until it is discarded.
    std::unique_ptr<ArchiveSource> source_;
    zip* archive_;
    std::vector<Node> nodes_;
    // Every entry but the top, ordered by folder, then name and kind, to find a folder's
    // entries and one entry among them by halving.
    std::vector<EntryId> by_folder_;
};

}  // namespace zelk
