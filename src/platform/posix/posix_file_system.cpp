#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/error_number.h"
#include "platform/posix/dos_names.h"
#include "platform/posix/host_errors.h"

namespace zelk {

namespace {

// Tells a missing file from a missing folder on the way to it.
DirectoryOnTheWay directoryOnTheWay(const std::string& directory) {
    struct stat status {};
    const bool present = ::stat(directory.empty() ? "." : directory.c_str(), &status) == 0 &&
                         S_ISDIR(status.st_mode);
    return present ? DirectoryOnTheWay::kPresent : DirectoryOnTheWay::kMissing;
}

}  // namespace

PosixFileSystem::~PosixFileSystem() {
    for (const auto& [handle, file] : files_) ::close(file.descriptor);
}

std::string PosixFileSystem::findFirst(std::string_view mask) {
    return dos_names::findFirstMatch(mask);
}

int PosixFileSystem::openForReading(std::string_view name, FileHandle& handle) {
    // A C string would end at a NUL and name a shorter, different file.
    if (name.empty() || name.find('\0') != std::string_view::npos || dos_names::hasWildcard(name)) {
        return error::kBadFileName;
    }
    if (dos_names::hasDriveName(name)) return error::kPathNotFound;
    const dos_names::HostPath host_path = dos_names::hostPathForOpening(name);

    // Non-blocking, so that a pipe without a writer or a device cannot hold the viewer up
    // before it is turned away.
    const int descriptor =
        ::open(host_path.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        const int host_error = errno;
        return hostErrorNumber(host_error, host_error == ENOENT
                                               ? directoryOnTheWay(host_path.directory)
                                               : DirectoryOnTheWay::kPresent);
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        const int host_error = errno;
        ::close(descriptor);
        return hostErrorNumber(host_error);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return error::kAccessDenied;
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);

    OpenFile file;
    file.descriptor = descriptor;
    file.buffer.resize(kBufferBytes);
    files_.insert_or_assign(descriptor, std::move(file));
    handle = descriptor;
    return 0;
}

int PosixFileSystem::read(FileHandle handle, std::span<std::uint8_t> buffer,
                          std::size_t& bytes_read) {
    bytes_read = 0;
    const auto found = files_.find(handle);
    if (found == files_.end()) return error::kBadFileHandle;
    OpenFile& file = found->second;
    while (bytes_read < buffer.size()) {
        if (file.next == file.end) {
            ssize_t got = 0;
            do {
                got = ::read(file.descriptor, file.buffer.data(), file.buffer.size());
            } while (got < 0 && errno == EINTR);
            if (got < 0) return hostErrorNumber(errno);
            if (got == 0) break;
            file.next = 0;
            file.end = static_cast<std::size_t>(got);
        }
        const std::size_t taken = std::min(file.end - file.next, buffer.size() - bytes_read);
        std::memcpy(buffer.data() + bytes_read, file.buffer.data() + file.next, taken);
        file.next += taken;
        bytes_read += taken;
    }
    return 0;
}

int PosixFileSystem::close(FileHandle handle) {
    const auto found = files_.find(handle);
    if (found == files_.end()) return error::kBadFileHandle;
    const int descriptor = found->second.descriptor;
    files_.erase(found);
    // After EINTR the descriptor is gone on Linux all the same; retrying could close a
    // descriptor that was handed out again meanwhile.
    if (::close(descriptor) != 0 && errno != EINTR) return hostErrorNumber(errno);
    return 0;
}

}  // namespace zelk
