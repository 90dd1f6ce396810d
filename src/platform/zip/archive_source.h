#pragma once

#include <zip.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zelk {

struct ZipLibrary;

// The bytes of an archive, read at any offset: for the checks made before the archive library
// opens it, and as the library's own source of them. While the archive is being opened the
// source asks before each of the library's reads whether the opening is to end, so that an end
// signal stops even the library's own reading of a large directory.
class ArchiveSource {
  public:
    using StopCheck = std::function<bool()>;

    // A regular file, opened without blocking, so that a pipe or a device named as an archive
    // cannot hold the viewer up before it is turned away; nothing for anything else.
    static std::unique_ptr<ArchiveSource> openFile(const std::string& host_path);
    // Bytes held in memory, which must outlive the source.
    static std::unique_ptr<ArchiveSource> ofBytes(std::span<const std::uint8_t> bytes);

    ArchiveSource(const ArchiveSource&) = delete;
    ArchiveSource& operator=(const ArchiveSource&) = delete;
    ~ArchiveSource();

    std::uint64_t sizeBytes() const { return size_bytes_; }
    // Fills the buffer from the offset on; false when the bytes end first or a read fails.
    bool readAt(std::uint64_t offset, std::span<std::uint8_t> buffer) const;

    // The library's source over these bytes, or nullptr with the library's failure. The source
    // object must outlive every archive opened from it. Throws std::bad_alloc here, never while
    // the library reads.
    zip_source_t* makeLibrarySource(const ZipLibrary& library, zip_error_t* failure);
    // While set, every read of the library first asks the check, and fails once it says so.
    void watchForStop(const StopCheck* stop) { stop_ = stop; }
    bool stopSeen() const { return stop_seen_; }

  private:
    ArchiveSource(int descriptor, std::span<const std::uint8_t> bytes, std::uint64_t size_bytes)
        : descriptor_(descriptor), bytes_(bytes), size_bytes_(size_bytes) {}

    static zip_int64_t answer(void* self, void* data, zip_uint64_t length,
                              zip_source_cmd_t command);
    zip_int64_t answer(void* data, zip_uint64_t length, zip_source_cmd_t command);
    zip_int64_t fail(int zip_error, int system_error);
    // The library reads a directory a few bytes at a time: from a file, through a read-ahead
    // buffer rather than a system call each.
    bool readAhead(std::uint64_t offset, std::span<std::uint8_t> buffer);

    const ZipLibrary* library_ = nullptr;
    int descriptor_ = -1;  // -1 for bytes in memory
    std::span<const std::uint8_t> bytes_;
    std::uint64_t size_bytes_ = 0;
    std::uint64_t position_ = 0;  // where the library reads next
    std::vector<std::uint8_t> ahead_;
    std::uint64_t ahead_start_ = 0;
    int zip_error_ = ZIP_ER_OK;
    int system_error_ = 0;
    const StopCheck* stop_ = nullptr;
    bool stop_seen_ = false;
};

}  // namespace zelk
