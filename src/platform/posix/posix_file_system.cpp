#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "core/errors/error_number.h"
#include "core/files/dos_name.h"
#include "platform/posix/host_errors.h"

namespace zelk {

namespace {

constexpr char kSeparator = '/';
constexpr std::string_view kRoot = "/";
constexpr std::string_view kHere = ".";

// The folder and name joined the host's way.
std::string joinHostPath(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    if (folder.back() == kSeparator) return folder + std::string(name);
    return folder + kSeparator + std::string(name);
}

std::string listable(const std::string& folder) {
    return folder.empty() ? std::string(kHere) : folder;
}

// The kind of what a path names, links followed; a link that leads nowhere is still an entry.
EntryKind kindAt(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return EntryKind::kOther;
    if (S_ISDIR(status.st_mode)) return EntryKind::kFolder;
    if (S_ISREG(status.st_mode)) return EntryKind::kRegularFile;
    return EntryKind::kOther;
}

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

std::string PosixFileSystem::rootFolder() {
    return std::string(kRoot);
}

std::string PosixFileSystem::currentFolder() {
    return {};
}

std::string PosixFileSystem::hostFolder(std::string_view host_path) {
    return std::string(host_path);
}

// The host resolves "." and ".." itself, through links as it always does.
std::string PosixFileSystem::enter(const std::string& folder, std::string_view host_name) {
    return joinHostPath(folder, host_name);
}

void PosixFileSystem::forEachEntry(const std::string& folder,
                                   const std::function<void(FolderEntry)>& take) {
    DIR* listing = ::opendir(listable(folder).c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (dos_name::isDotOrDotDot(name)) continue;
        // Most entries say what they are; a link, or a file system that does not say, is
        // asked.
        EntryKind kind = EntryKind::kOther;
        switch (entry->d_type) {
            case DT_DIR:
                kind = EntryKind::kFolder;
                break;
            case DT_REG:
                kind = EntryKind::kRegularFile;
                break;
            case DT_LNK:
            case DT_UNKNOWN:
                kind = kindAt(joinHostPath(folder, name));
                break;
            default:
                break;
        }
        take(FolderEntry::withUtf8Name(std::string(name), kind));
    }
    ::closedir(listing);
}

std::optional<EntryKind> PosixFileSystem::kindOf(const std::string& folder,
                                                 std::string_view host_name) {
    const std::string path = joinHostPath(folder, host_name);
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
    return kindAt(path);
}

// The system's own message for why the path is not there (strerror). A folder text with a NUL
// is no host path (a file system built on this one names its own places so) and is not asked.
std::string PosixFileSystem::whyMissing(const std::string& folder, std::string_view host_name) {
    const std::string path = joinHostPath(folder, host_name);
    struct stat status {};
    if (path.find('\0') != std::string::npos || ::lstat(path.c_str(), &status) == 0) {
        return DosFileSystem::whyMissing(folder, host_name);
    }
    return std::strerror(errno);
}

int PosixFileSystem::openResolved(const ResolvedName& name, FileHandle& handle) {
    std::string path = joinHostPath(name.folder, name.name);
    if (path.empty()) path = kHere;
    // A name that ends in a separator names a folder, never a file of that name.
    if (name.names_folder && path.back() != kSeparator) path += kSeparator;

    // Non-blocking, so that a pipe without a writer or a device cannot hold the viewer up
    // before it is turned away.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        const int host_error = errno;
        return hostErrorNumber(host_error, host_error == ENOENT ? directoryOnTheWay(name.folder)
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

std::string PosixFileSystem::locationOf(FileHandle handle) {
    if (files_.find(handle) == files_.end()) return {};
    const std::string link = "/proc/self/fd/" + std::to_string(handle);
    std::string path(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link.c_str(), path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
    path.resize(static_cast<std::size_t>(length));
    return path;
}

}  // namespace zelk
