#include "platform/zip/member_stream.h"

#include <algorithm>
#include <cstring>

#include "core/errors/error_number.h"
#include "platform/zip/zip_errors.h"
#include "platform/zip/zip_library.h"

namespace zelk {

namespace {

constexpr int kDecompress = 0;  // zip_compression_method_supported: reading, not writing

}  // namespace

MemberStream::MemberStream(zip* archive, std::uint64_t index)
    : library_(openedZipLibrary()), archive_(archive), index_(index) {}

MemberStream::~MemberStream() {
    if (file_ != nullptr) library_.zip_fclose(file_);
}

int MemberStream::open() {
    zip_stat_t status;
    library_.zip_stat_init(&status);
    if (library_.zip_stat_index(archive_, index_, 0, &status) != 0) {
        const int failure =
            zipErrorNumber(library_.zip_error_code_zip(library_.zip_get_error(archive_)));
        library_.zip_error_clear(archive_);
        return failure;
    }
    // Both are known from the directory: refuse before any data is touched.
    if ((status.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 &&
        status.encryption_method != ZIP_EM_NONE) {
        return error::kAccessDenied;
    }
    if ((status.valid & ZIP_STAT_COMP_METHOD) != 0 &&
        library_.zip_compression_method_supported(status.comp_method, kDecompress) == 0) {
        return error::kDiskMediaError;
    }
    buffer_.resize(kBufferBytes);
    return reopen();
}

int MemberStream::reopen() {
    if (file_ != nullptr) library_.zip_fclose(file_);
    buffer_start_ = 0;
    next_ = 0;
    end_ = 0;
    failure_ = 0;
    file_ = library_.zip_fopen_index(archive_, index_, 0);
    if (file_ == nullptr) {
        failure_ = zipErrorNumber(library_.zip_error_code_zip(library_.zip_get_error(archive_)));
        library_.zip_error_clear(archive_);
        return failure_;
    }
    ++opens_;
    return 0;
}

int MemberStream::refill() {
    if (failure_ != 0) return failure_;
    if (file_ == nullptr) return error::kFileNotOpen;
    const zip_int64_t got = library_.zip_fread(file_, buffer_.data(), buffer_.size());
    if (got < 0) {
        failure_ = zipErrorNumber(library_.zip_error_code_zip(library_.zip_file_get_error(file_)));
        return failure_;
    }
    buffer_start_ += end_;
    next_ = 0;
    end_ = static_cast<std::size_t>(got);
    return 0;
}

int MemberStream::read(std::span<std::uint8_t> buffer, std::size_t& bytes_read) {
    bytes_read = 0;
    while (bytes_read < buffer.size()) {
        if (next_ == end_) {
            if (const int failure = refill(); failure != 0) return failure;
            if (end_ == 0) break;
        }
        const std::size_t taken = std::min(end_ - next_, buffer.size() - bytes_read);
        std::memcpy(buffer.data() + bytes_read, buffer_.data() + next_, taken);
        next_ += taken;
        bytes_read += taken;
    }
    return 0;
}

int MemberStream::seekTo(std::uint64_t offset) {
    if (offset < buffer_start_) {
        if (const int failure = reopen(); failure != 0) return failure;
    }
    // With full refills, offset 100000 on a fresh stream takes two: the buffer then starts at
    // 65536 and next_ becomes 34464.
    while (offset > buffer_start_ + end_) {
        // Should the refill fail, nothing unread is left in the buffer, so a later read() fails
        // too instead of handing out bytes from before the offset.
        next_ = end_;
        if (const int failure = refill(); failure != 0) return failure;
        if (end_ == 0) break;  // past the end: stay at the end, as a file read there would
    }
    next_ = static_cast<std::size_t>(std::min(offset - buffer_start_, std::uint64_t{end_}));
    return 0;
}

}  // namespace zelk
