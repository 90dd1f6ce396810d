/*
 * Makes or opens one output folder and then reads, writes, renames and removes entries by name
 * through its descriptor, so the work stays in that folder even if its path is renamed meanwhile.
 * open() has to come first, since the other operations turn away a folder whose descriptor is
 * still -1. Most operations return a message on failure and an empty string on success, while
 * readFile() returns an optional. A folder inside another borrows its parent's descriptor until
 * open() gives it one of its own.
 */
#include "platform/posix/posix_output_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zelk {

namespace {

// Folders and files get every permission the person's umask allows, as other tools give them:
// a site is for others to read.
constexpr mode_t kFolderMode = 0777;
constexpr mode_t kFileMode = 0666;
constexpr std::size_t kReadChunkBytes = 64 * 1024;
// A tree the program made is a few folders deep (the search index's is two); one deeper is
// none of its own, and its removal must not run the stack out.
constexpr int kDeepestTree = 8;

// Accepts a single path component only. The search set needs its explicit length of 2, or it would
// end before the NUL; a name with a NUL inside would be cut short at c_str() and reach another
// file.
bool isPlainName(std::string_view file) {
    return !file.empty() && file != "." && file != ".." &&
           file.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

bool holdsEntries(int folder_descriptor) {
    // closedir() also closes the descriptor it works on, so the listing gets a duplicate and the
    // caller's stays open. The two share one read position, which later lookups by name do not
    // use.
    const int copy = ::dup(folder_descriptor);
    if (copy < 0) return true;  // cannot tell: treat it as holding something
    DIR* listing = ::fdopendir(copy);
    if (listing == nullptr) {
        ::close(copy);
        return true;
    }
    bool found = false;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view entry_name(entry->d_name);
        if (entry_name != "." && entry_name != "..") {
            found = true;
            break;
        }
    }
    ::closedir(listing);
    return found;
}

}  // namespace

PosixOutputFolder::~PosixOutputFolder() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

std::string PosixOutputFolder::failure(std::string_view file, int host_error) const {
    std::string where = path_;
    if (!file.empty()) where += "/" + std::string(file);
    return where + ": " + std::strerror(host_error);
}

std::string PosixOutputFolder::refusedName(std::string_view file) const {
    return path_ + ": '" + std::string(file) + "' is not a plain file name";
}

std::string PosixOutputFolder::withoutTrailingParts(std::string path) {
    for (;;) {
        // Strips one part a round until neither rule fits: "lnk/./" becomes "lnk/." and then
        // "lnk". The size checks keep "/" from becoming empty.
        if (path.size() > 1 && path.back() == '/') {
            path.pop_back();
        } else if (path.size() > 2 && path.ends_with("/.")) {
            path.resize(path.size() - 2);
        } else {
            return path;
        }
    }
}

std::string PosixOutputFolder::open(Found& found) {
    if (path_.empty() || path_.find('\0') != std::string::npos) return "'" + path_ + "': no folder";
    if (parent_descriptor_ >= 0 && !isPlainName(leaf_)) return refusedName(leaf_);
    // "lnk/" and "lnk/." name the folder a link leads to, whatever O_NOFOLLOW says.
    const std::string folder = parent_descriptor_ >= 0 ? leaf_ : withoutTrailingParts(path_);
    const int at = parent_descriptor_ >= 0 ? parent_descriptor_ : AT_FDCWD;
    found = Found::kEmpty;
    // Creating first and accepting EEXIST leaves no gap between a check and the creation. EEXIST
    // also comes back for a file or a link of that name, which the openat below sorts out. Only
    // the last component is made, so a missing folder above it is a failure.
    if (::mkdirat(at, folder.c_str(), kFolderMode) == 0) {
        found = Found::kMade;
    } else if (errno != EEXIST) {
        return failure({}, errno);
    }
    // O_NOFOLLOW: a link standing at the folder's name is refused, not followed.
    descriptor_ = ::openat(at, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor_ < 0) {
        const int host_error = errno;
        struct stat status {};
        if (::fstatat(at, folder.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(status.st_mode)) {
            return path_ + ": a link, not a folder; give the folder itself";
        }
        if (host_error == ENOTDIR || host_error == ELOOP) return path_ + ": not a folder";
        return failure({}, host_error);
    }
    if (found != Found::kMade && holdsEntries(descriptor_)) found = Found::kHoldsFiles;
    return {};
}

std::optional<std::string> PosixOutputFolder::readFile(std::string_view file, std::size_t limit) {
    if (descriptor_ < 0 || !isPlainName(file)) return std::nullopt;
    const std::string name(file);
    const int descriptor =
        ::openat(descriptor_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    struct stat status {};
    std::optional<std::string> bytes;
    // O_NONBLOCK kept the open from waiting on a pipe without a writer; here anything but a
    // regular file is turned away.
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        bytes.emplace();
        std::string chunk(kReadChunkBytes, '\0');
        // Whole chunks are asked for, so the last may pass the limit and is trimmed afterwards:
        // with a limit of 100000, two full chunks give 131072 bytes, cut to 100000. A limit of 0
        // gives an empty string, not nullopt.
        while (bytes->size() < limit) {
            const ssize_t got = ::read(descriptor, chunk.data(), chunk.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                bytes.reset();
                break;
            }
            if (got == 0) break;
            bytes->append(chunk.data(), static_cast<std::size_t>(got));
        }
        if (bytes && bytes->size() > limit) bytes->resize(limit);
    }
    ::close(descriptor);
    return bytes;
}

// A file that is not there counts as removed, so writeFile() can call this without looking first.
// A folder of that name is a failure.
std::string PosixOutputFolder::removeFile(std::string_view file) {
    if (!isPlainName(file)) return refusedName(file);
    if (descriptor_ < 0) return failure(file, EBADF);
    const std::string name(file);
    // unlinkat removes a link itself, never the file it names.
    if (::unlinkat(descriptor_, name.c_str(), 0) != 0 && errno != ENOENT) {
        return failure(file, errno);
    }
    return {};
}

std::string PosixOutputFolder::writeFile(std::string_view file, std::string_view bytes) {
    // This call also checks the name and the descriptor for the steps below. The old entry is
    // unlinked, not truncated, so another hard link to it keeps its contents.
    if (const std::string removed = removeFile(file); !removed.empty()) return removed;
    const std::string name(file);
    // O_EXCL after the removal: the file is new, never one that stood here before.
    const int descriptor = ::openat(
        descriptor_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (descriptor < 0) return failure(file, errno);
    return writeAll(descriptor, file, bytes);
}

std::string PosixOutputFolder::appendFile(std::string_view file, std::string_view bytes) {
    if (!isPlainName(file)) return refusedName(file);
    if (descriptor_ < 0) return failure(file, EBADF);
    const std::string name(file);
    const int descriptor =
        ::openat(descriptor_, name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return failure(file, errno);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return path_ + "/" + name + ": not a file";
    }
    return writeAll(descriptor, file, bytes);
}

// Both names are looked up in this folder, so the file stays in it. A failure is reported under
// the new name.
std::string PosixOutputFolder::renameFile(std::string_view from, std::string_view to) {
    if (!isPlainName(from)) return refusedName(from);
    if (!isPlainName(to)) return refusedName(to);
    if (descriptor_ < 0) return failure(to, EBADF);
    const std::string old_name(from);
    const std::string new_name(to);
    // renameat replaces a link at the new name itself, never the file it names.
    if (::renameat(descriptor_, old_name.c_str(), descriptor_, new_name.c_str()) != 0) {
        return failure(to, errno);
    }
    return {};
}

// Nothing is checked or created until open() is called on the result. It holds this folder's
// descriptor without owning it, so this object has to live until then.
std::unique_ptr<OutputFolder> PosixOutputFolder::folder(std::string_view name) {
    if (descriptor_ < 0) return nullptr;
    return std::unique_ptr<OutputFolder>(
        new PosixOutputFolder(descriptor_, std::string(name), path_ + "/" + std::string(name)));
}

// Removes an empty folder only. One that still holds something is no failure: the message is empty
// and left is true. A missing folder counts as removed.
std::string PosixOutputFolder::removeFolder(std::string_view name, bool& left) {
    left = false;
    if (!isPlainName(name)) return refusedName(name);
    if (descriptor_ < 0) return failure(name, EBADF);
    const std::string folder(name);
    if (::unlinkat(descriptor_, folder.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return {};
    if (errno == ENOTEMPTY || errno == EEXIST) {
        left = true;
        return {};
    }
    return failure(name, errno);
}

std::string PosixOutputFolder::removeTree(std::string_view name) {
    if (!isPlainName(name)) return refusedName(name);
    if (descriptor_ < 0) return failure(name, EBADF);
    return removeTreeAt(descriptor_, std::string(name), path_ + "/" + std::string(name), 0);
}

// Each folder is opened by its name inside the one above it, never following a link: what a
// link names is not the tree's, and only the link goes.
std::string PosixOutputFolder::removeTreeAt(int parent, const std::string& name,
                                            const std::string& path, int depth) {
    const int descriptor =
        ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT) return {};
        // ENOTDIR or ELOOP means that a file or a link stands at the name, and that entry itself
        // is unlinked.
        if (errno != ENOTDIR && errno != ELOOP) return path + ": " + std::strerror(errno);
        if (::unlinkat(parent, name.c_str(), 0) != 0 && errno != ENOENT) {
            return path + ": " + std::strerror(errno);
        }
        return {};
    }
    // The named folder has depth 0, so depths 0 to 7 are worked through and depth 8 is refused
    // before its entries are read. Each level also holds a descriptor open while those below it
    // run.
    if (depth >= kDeepestTree) {
        ::close(descriptor);
        return path + ": deeper than any folder of the export's own; left as it is";
    }
    // On success the listing owns the descriptor, which still serves the lookups below until
    // closedir(). Only after a failure is it ours to close.
    DIR* listing = ::fdopendir(descriptor);
    if (listing == nullptr) {
        const int host_error = errno;
        ::close(descriptor);
        return path + ": " + std::strerror(host_error);
    }
    // The names are gathered before anything is removed, so the removals cannot disturb the
    // listing they come from.
    std::vector<std::string> entries;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view entry_name(entry->d_name);
        if (entry_name != "." && entry_name != "..") entries.emplace_back(entry_name);
    }
    std::string failed;
    for (const std::string& entry : entries) {
        struct stat status {};
        // An entry that cannot be examined is passed over; if it is still there, removing the
        // folder at the end fails and says so.
        if (::fstatat(descriptor, entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(status.st_mode)) {
            failed = removeTreeAt(descriptor, entry, path + "/" + entry, depth + 1);
        } else if (::unlinkat(descriptor, entry.c_str(), 0) != 0 && errno != ENOENT) {
            failed = path + "/" + entry + ": " + std::strerror(errno);
        }
        if (!failed.empty()) break;
    }
    ::closedir(listing);
    if (failed.empty() && ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        failed = path + ": " + std::strerror(errno);
    return failed;
}

// Writes everything and closes the descriptor; a failed close is a failed write, as on a full
// network disk.
std::string PosixOutputFolder::writeAll(int descriptor, std::string_view file,
                                        std::string_view bytes) const {
    // write() may take fewer bytes than asked: if 65536 of 100000 go out first, the next call
    // starts at 65536 and asks for 34464. Empty input skips the loop and only closes the
    // descriptor.
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t done = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) {
            const int host_error = errno;
            ::close(descriptor);
            return failure(file, host_error);
        }
        written += static_cast<std::size_t>(done);
    }
    if (::close(descriptor) != 0) return failure(file, errno);
    return {};
}

}  // namespace zelk
