#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/files/file_system.h"

namespace zelk {

// The longest text the viewer holds; a longer line is error 15.
inline constexpr std::size_t kLongestText = 32750;

// A sequential reader of DOS text files: lines end at CR or CR LF, a lone LF is text, and
// Ctrl-Z ends the data. One file at a time; the file is closed when the reader goes out of
// use, also when a FatalError passes through its owner.
class TextFile {
  public:
    static constexpr std::size_t kBlockBytes = 128;

    explicit TextFile(FileSystem& files) : files_(files) {}
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile();

    void open(std::string_view name);
    std::string readLine();
    bool atEnd();
    void close();
    bool isOpen() const { return open_; }

    // The name as handed to the host: letters a to z in upper case, nothing trimmed.
    static std::string preparedName(std::string_view name);

  private:
    // The next byte without taking it, reading the next block when this one is used up;
    // -1 at the end of the file.
    int peekByte(int location);
    void readBlock(int location);

    FileSystem& files_;
    FileHandle handle_ = 0;
    bool open_ = false;
    std::array<std::uint8_t, kBlockBytes> block_{};
    std::size_t block_bytes_ = 0;
    std::size_t block_position_ = 0;
    std::uint64_t block_offset_ = 0;  // where the block starts in the file
};

}  // namespace zelk
