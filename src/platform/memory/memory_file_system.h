#pragma once

#include <map>
#include <string>
#include <string_view>

#include "core/file_system.h"

namespace zelk {

// Files held in memory, for tests and fuzzing. Names compare without regard to the case of
// ASCII letters, as they did on the magazine's home system; the last part of a search mask may
// hold * and ?.
class MemoryFileSystem : public FileSystem {
  public:
    void addFile(std::string name, std::string bytes);
    // The next open of this name fails with the error number.
    void failOpen(std::string name, int error_number);
    // Reads of this file fail with the error number once this many bytes were read.
    void failReadAfter(std::string name, std::size_t bytes, int error_number);

    int openFiles() const { return static_cast<int>(handles_.size()); }
    int opensSoFar() const { return opens_; }

    std::string findFirst(std::string_view mask) override;
    int openForReading(std::string_view name, FileHandle& handle) override;
    int read(FileHandle handle, std::span<std::uint8_t> buffer, std::size_t& bytes_read) override;
    int close(FileHandle handle) override;

    // DOS wildcard match of one name, letters compared without case.
    static bool matches(std::string_view mask, std::string_view name);

  private:
    struct Entry {
        std::string bytes;
        int open_error = 0;
        std::size_t fail_read_after = std::string::npos;
        int read_error = 0;
    };
    struct Handle {
        const Entry* entry;
        std::size_t position;
    };
    const std::string* findName(std::string_view name) const;

    std::map<std::string, Entry> files_;
    std::map<FileHandle, Handle> handles_;
    FileHandle next_handle_ = 5;
    int opens_ = 0;
};

}  // namespace zelk
