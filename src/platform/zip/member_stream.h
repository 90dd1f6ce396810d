#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct zip;
struct zip_file;

namespace zelk {

struct ZipLibrary;

// One member of an open archive, read as a stream of its bytes through a buffer of fixed
// size, so that a member of any size is read in the same memory. Nothing is unpacked anywhere.
// Failures come back as the viewer's error numbers; once a read failed, every later read
// fails the same way.
class MemberStream {
  public:
    static constexpr std::size_t kBufferBytes = 64 * 1024;

    // The archive must stay open while the stream is in use.
    MemberStream(zip* archive, std::uint64_t index);
    MemberStream(const MemberStream&) = delete;
    MemberStream& operator=(const MemberStream&) = delete;
    ~MemberStream();

    // Starts at the member's first byte: 0, or 75 for an encrypted member, 72 for one whose
    // method cannot be read or whose header is damaged.
    int open();
    // Up to buffer.size() bytes in order; 0 bytes read is the end of the member.
    int read(std::span<std::uint8_t> buffer, std::size_t& bytes_read);
    // Goes to a byte of the member, as counted from its start. Compressed data cannot be
    // entered in the middle, so going back before the buffered bytes reads the member again
    // from its start.
    int seekTo(std::uint64_t offset);

    std::uint64_t position() const { return buffer_start_ + next_; }
    // How often the member was opened, the first time included.
    int opens() const { return opens_; }

  private:
    int reopen();
    int refill();

    const ZipLibrary& library_;
    zip* archive_;
    std::uint64_t index_;
    zip_file* file_ = nullptr;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t buffer_start_ = 0;  // where in the member the buffer's first byte lies
    std::size_t next_ = 0;            // the next unread byte in the buffer
    std::size_t end_ = 0;             // the number of valid bytes in the buffer
    int failure_ = 0;
    int opens_ = 0;
};

}  // namespace zelk
