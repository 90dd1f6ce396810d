#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/files/dos_file_system.h"
#include "platform/zip/member_stream.h"
#include "platform/zip/zip_archive.h"

namespace zelk {

// The files of one ZIP archive alone, named by paths inside it and found by the same DOS
// rules as on disk (core/files/dos_path_walk.h), against the members' raw name bytes: the archive's
// top is both the root and the current folder, and ".." there stays there. An archive that
// could not be opened is no folder at all: a search in it finds nothing and an open through
// it is error 76. The viewer reaches archives through the host's files, where an archive is a
// folder among the others (PosixZipFileSystem); this one serves an archive held in memory.
class ArchiveFileSystem : public DosFileSystem {
  public:
    explicit ArchiveFileSystem(std::unique_ptr<ZipArchive> archive);

    int read(FileHandle handle, std::span<std::uint8_t> buffer, std::size_t& bytes_read) override;
    int close(FileHandle handle) override;

    bool isFolder() const { return archive_ != nullptr; }
    int openFiles() const { return static_cast<int>(open_.size()); }

  protected:
    std::string rootFolder() override;
    std::string currentFolder() override;
    // A path inside the archive, its parts compared byte for byte.
    std::string hostFolder(std::string_view host_path) override;
    std::string enter(const std::string& folder, std::string_view host_name) override;
    void forEachEntry(const std::string& folder,
                      const std::function<void(FolderEntry)>& take) override;
    std::optional<EntryKind> kindOf(const std::string& folder, std::string_view host_name) override;
    int openResolved(const ResolvedName& name, FileHandle& handle) override;

  private:
    using EntryId = ZipArchive::EntryId;

    // A folder's text is its entry's number.
    static std::string folderText(EntryId folder);
    EntryId folderOf(const std::string& folder) const;

    std::unique_ptr<ZipArchive> archive_;
    // After the archive, so that open members are closed before the archive goes.
    std::map<FileHandle, std::unique_ptr<MemberStream>> open_;
    FileHandle next_handle_ = 1;
};

}  // namespace zelk
