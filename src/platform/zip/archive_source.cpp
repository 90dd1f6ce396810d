#include "platform/zip/archive_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/zip/zip_library.h"

namespace zelk {

namespace {

// What the library's command to tell an error fills in: its own code and the system's.
constexpr zip_uint64_t kErrorDataBytes = 2 * sizeof(int);
constexpr std::size_t kReadAheadBytes = 64 * 1024;

}  // namespace

std::unique_ptr<ArchiveSource> ArchiveSource::openFile(const std::string& host_path) {
    if (host_path.find('\0') != std::string::npos) return nullptr;
    const int descriptor = ::open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) return nullptr;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return nullptr;
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    // Owned from here on, also when memory runs out on the way.
    std::unique_ptr<ArchiveSource> source(
        new ArchiveSource(descriptor, {}, static_cast<std::uint64_t>(status.st_size)));
    return source;
}

std::unique_ptr<ArchiveSource> ArchiveSource::ofBytes(std::span<const std::uint8_t> bytes) {
    return std::unique_ptr<ArchiveSource>(new ArchiveSource(-1, bytes, bytes.size()));
}

ArchiveSource::~ArchiveSource() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

bool ArchiveSource::readAt(std::uint64_t offset, std::span<std::uint8_t> buffer) const {
    if (offset > size_bytes_ || buffer.size() > size_bytes_ - offset) return false;
    if (buffer.empty()) return true;
    if (descriptor_ < 0) {
        std::memcpy(buffer.data(), bytes_.data() + offset, buffer.size());
        return true;
    }
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t got = ::pread(descriptor_, buffer.data() + done, buffer.size() - done,
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool ArchiveSource::readAhead(std::uint64_t offset, std::span<std::uint8_t> buffer) {
    if (descriptor_ < 0 || buffer.size() >= kReadAheadBytes) return readAt(offset, buffer);
    const bool held = offset >= ahead_start_ && offset - ahead_start_ <= ahead_.size() &&
                      buffer.size() <= ahead_.size() - (offset - ahead_start_);
    if (!held) {
        ahead_.resize(static_cast<std::size_t>(
            std::min<std::uint64_t>(kReadAheadBytes, size_bytes_ - offset)));
        ahead_start_ = offset;
        if (!readAt(offset, ahead_)) {
            ahead_.clear();
            return false;
        }
    }
    std::memcpy(buffer.data(), ahead_.data() + (offset - ahead_start_), buffer.size());
    return true;
}

// The library's reads come through its own C frames, which no exception may cross: the
// read-ahead buffer is made whole here, and a read only refills it within what it holds.
zip_source_t* ArchiveSource::makeLibrarySource(const ZipLibrary& library, zip_error_t* failure) {
    if (descriptor_ >= 0) ahead_.reserve(kReadAheadBytes);
    library_ = &library;
    return library.zip_source_function_create(&ArchiveSource::answer, this, failure);
}

zip_int64_t ArchiveSource::answer(void* self, void* data, zip_uint64_t length,
                                  zip_source_cmd_t command) {
    return static_cast<ArchiveSource*>(self)->answer(data, length, command);
}

zip_int64_t ArchiveSource::fail(int zip_error, int system_error) {
    zip_error_ = zip_error;
    system_error_ = system_error;
    return -1;
}

zip_int64_t ArchiveSource::answer(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
        case ZIP_SOURCE_OPEN:
            position_ = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            if (stop_ != nullptr && *stop_ && (*stop_)()) {
                stop_seen_ = true;
                return fail(ZIP_ER_CANCELLED, 0);
            }
            const std::uint64_t left = size_bytes_ - std::min(position_, size_bytes_);
            const auto taken = static_cast<std::size_t>(std::min<std::uint64_t>(length, left));
            if (!readAhead(position_, {static_cast<std::uint8_t*>(data), taken})) {
                return fail(ZIP_ER_READ, errno);
            }
            position_ += taken;
            return static_cast<zip_int64_t>(taken);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            if (length < sizeof(zip_stat_t)) return fail(ZIP_ER_INVAL, 0);
            auto* status = static_cast<zip_stat_t*>(data);
            library_->zip_stat_init(status);
            status->size = size_bytes_;
            status->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR: {
            if (length < kErrorDataBytes) return fail(ZIP_ER_INVAL, 0);
            const int codes[] = {zip_error_, system_error_};
            std::memcpy(data, codes, kErrorDataBytes);
            return static_cast<zip_int64_t>(kErrorDataBytes);
        }
        case ZIP_SOURCE_FREE:
            return 0;  // the source object belongs to the archive that made it
        case ZIP_SOURCE_SEEK: {
            if (length < sizeof(zip_source_args_seek_t)) return fail(ZIP_ER_INVAL, 0);
            const auto* seek = static_cast<const zip_source_args_seek_t*>(data);
            std::int64_t base = 0;
            if (seek->whence == SEEK_CUR) base = static_cast<std::int64_t>(position_);
            if (seek->whence == SEEK_END) base = static_cast<std::int64_t>(size_bytes_);
            const std::int64_t target = base + seek->offset;
            if (target < 0 || static_cast<std::uint64_t>(target) > size_bytes_) {
                return fail(ZIP_ER_INVAL, 0);
            }
            position_ = static_cast<std::uint64_t>(target);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return static_cast<zip_int64_t>(position_);
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_SEEKABLE;
        default:
            return fail(ZIP_ER_OPNOTSUPP, 0);
    }
}

}  // namespace zelk
