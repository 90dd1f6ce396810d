#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/dos_file_system.h"

namespace zelk {

// Files on a Linux file system, found by DOS-style names (core/files/dos_name.h). A folder is named
// by its host path ("" is the current folder). Reads go through a buffer of our own per file,
// so the text reader's small blocks cost no system call each.
class PosixFileSystem : public DosFileSystem {
  public:
    static constexpr std::size_t kBufferBytes = 64 * 1024;

    PosixFileSystem() = default;
    ~PosixFileSystem() override;

    int read(FileHandle handle, std::span<std::uint8_t> buffer, std::size_t& bytes_read) override;
    int close(FileHandle handle) override;
    // The path the system knows the open file by, every link followed.
    std::string locationOf(FileHandle handle) override;

    int openFiles() const { return static_cast<int>(files_.size()); }

  protected:
    std::string rootFolder() override;
    std::string currentFolder() override;
    std::string hostFolder(std::string_view host_path) override;
    std::string enter(const std::string& folder, std::string_view host_name) override;
    void forEachEntry(const std::string& folder,
                      const std::function<void(FolderEntry)>& take) override;
    std::optional<EntryKind> kindOf(const std::string& folder, std::string_view host_name) override;
    std::string whyMissing(const std::string& folder, std::string_view host_name) override;
    int openResolved(const ResolvedName& name, FileHandle& handle) override;

  private:
    struct OpenFile {
        int descriptor = -1;
        std::vector<std::uint8_t> buffer;
        std::size_t next = 0;  // the next unread byte in the buffer
        std::size_t end = 0;   // the number of valid bytes in the buffer
    };

    // The handle is the file descriptor, which is unique while the file is open.
    std::map<FileHandle, OpenFile> files_;
};

}  // namespace zelk
