#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_system.h"

namespace zelk {

// Files on a Linux file system, found by DOS-style names (see dos_names.h). Reads go through
// a buffer of our own per file, so the text reader's small blocks cost no system call each.
class PosixFileSystem : public FileSystem {
  public:
    static constexpr std::size_t kBufferBytes = 64 * 1024;

    PosixFileSystem() = default;
    PosixFileSystem(const PosixFileSystem&) = delete;
    PosixFileSystem& operator=(const PosixFileSystem&) = delete;
    ~PosixFileSystem() override;

    std::string findFirst(std::string_view mask) override;
    int openForReading(std::string_view name, FileHandle& handle) override;
    int read(FileHandle handle, std::span<std::uint8_t> buffer, std::size_t& bytes_read) override;
    int close(FileHandle handle) override;

    int openFiles() const { return static_cast<int>(files_.size()); }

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
