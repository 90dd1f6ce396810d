/*
 * Keeps a tree of folders and files in two maps keyed by the path from the top: one lists the
 * entries of each folder, the other holds file contents and the failures set for them. Adding a
 * file and setting a failure both go through one function that fills the two maps together, so an
 * entry listed as a regular file has its record. Folder lookups go one name at a time, and a step
 * that fails gives a place no folder has. Opening makes a handle that points at the file's record,
 * from which reading and closing take the bytes and the failures.
 */
#include "platform/memory/memory_file_system.h"

#include <algorithm>
#include <cstring>

#include "core/errors/error_number.h"
#include "core/files/dos_name.h"

namespace zelk {

namespace {

constexpr char kSeparator = '/';
constexpr std::string_view kTop;
// A place that is no folder: reached through a name that is none. No path holds a NUL.
constexpr std::string_view kNowhere("\0", 1);

std::string joinPath(std::string_view folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    return std::string(folder) + kSeparator + std::string(name);
}

// Empty pieces are dropped, so "/MAG//ONE.TXT" gives "MAG" and "ONE.TXT", and an empty path gives
// no components. When no separator is left, the end is clamped to the path's size and the next
// start passes it, which ends the loop.
std::vector<std::string> pathComponents(std::string_view path) {
    std::vector<std::string> components;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find(kSeparator, start), path.size());
        if (end > start) components.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

}  // namespace

MemoryFileSystem::File& MemoryFileSystem::fileAt(const std::string& path) {
    const std::vector<std::string> components = pathComponents(path);
    std::string folder(kTop);
    std::string file_path;
    for (std::size_t i = 0; i < components.size(); ++i) {
        const bool last = i + 1 == components.size();
        // An entry already there keeps its kind, since emplace does not overwrite.
        folders_[folder].emplace(components[i],
                                 last ? EntryKind::kRegularFile : EntryKind::kFolder);
        file_path = joinPath(folder, components[i]);
        if (!last) {
            // Makes an empty listing for a new folder and leaves an existing one alone; without it
            // the folder would be listed in its parent but could not be entered.
            folders_[file_path];
            folder = file_path;
        }
    }
    return files_[file_path];
}

void MemoryFileSystem::addFile(std::string path, std::string bytes) {
    fileAt(path).bytes = std::move(bytes);
}

// The file need not exist yet: it is made empty, and a later addFile replaces only its bytes, so
// the failure stays. The number 0 stands for no failure.
void MemoryFileSystem::failOpen(std::string path, int error_number) {
    fileAt(path).open_error = error_number;
}

void MemoryFileSystem::failReadAfter(std::string path, std::size_t bytes, int error_number) {
    File& file = fileAt(path);
    file.fail_read_after = bytes;
    file.read_error = error_number;
}

void MemoryFileSystem::failClose(std::string path, int error_number) {
    fileAt(path).close_error = error_number;
}

std::string MemoryFileSystem::rootFolder() {
    return std::string(kTop);
}

std::string MemoryFileSystem::currentFolder() {
    return std::string(kTop);
}

std::string MemoryFileSystem::hostFolder(std::string_view host_path) {
    std::string folder(kTop);
    for (const std::string& component : pathComponents(host_path)) {
        folder = enter(folder, component);
    }
    return folder;
}

std::string MemoryFileSystem::enter(const std::string& folder, std::string_view host_name) {
    // Checked before "..", so that a path which went wrong once stays nowhere: "NONE/.." does not
    // lead back to the top.
    if (folders_.find(folder) == folders_.end()) return std::string(kNowhere);
    if (host_name == ".") return folder;
    if (host_name == "..") {
        // "MAG/SUB" goes up to "MAG"; "MAG" and the top itself have no separator and both give the
        // top.
        const auto last_separator = folder.rfind(kSeparator);
        return last_separator == std::string::npos ? std::string(kTop)
                                                   : folder.substr(0, last_separator);
    }
    std::string inside = joinPath(folder, host_name);
    if (folders_.find(inside) == folders_.end()) return std::string(kNowhere);
    return inside;
}

void MemoryFileSystem::forEachEntry(const std::string& folder,
                                    const std::function<void(FolderEntry)>& take) {
    const auto listed = folders_.find(folder);
    if (listed == folders_.end()) return;
    for (const auto& [name, kind] : listed->second) take(FolderEntry::withUtf8Name(name, kind));
}

std::optional<EntryKind> MemoryFileSystem::kindOf(const std::string& folder,
                                                  std::string_view host_name) {
    const auto listed = folders_.find(folder);
    if (listed == folders_.end()) return std::nullopt;
    // Every folder holds these two, as on the host.
    if (dos_name::isDotOrDotDot(host_name)) return EntryKind::kFolder;
    const auto entry = listed->second.find(std::string(host_name));
    if (entry == listed->second.end()) return std::nullopt;
    return entry->second;
}

// The answers the host gives for the same cases: a missing folder on the way or a file used
// as one is a missing path, a folder or the like is refused, a missing file is not found.
int MemoryFileSystem::openResolved(const ResolvedName& name, FileHandle& handle) {
    if (folders_.find(name.folder) == folders_.end()) return error::kPathNotFound;
    if (name.name.empty()) return error::kAccessDenied;  // the folder itself
    const std::optional<EntryKind> kind = kindOf(name.folder, name.name);
    if (!kind) return error::kFileNotFound;
    if (*kind != EntryKind::kRegularFile) return error::kAccessDenied;
    // A regular file named as if it were a folder.
    if (name.names_folder) return error::kPathNotFound;
    const std::string path = joinPath(name.folder, name.name);
    const File& file = files_.at(path);
    if (file.open_error != 0) return file.open_error;
    handle = next_handle_++;
    // The pointer stays good while other files are added, because a std::map does not move its
    // elements.
    handles_[handle] = Handle{&file, 0, "/" + path};
    ++opens_;
    return 0;
}

int MemoryFileSystem::read(FileHandle handle, std::span<std::uint8_t> buffer,
                           std::size_t& bytes_read) {
    bytes_read = 0;
    auto found = handles_.find(handle);
    if (found == handles_.end()) return error::kBadFileHandle;
    Handle& open = found->second;
    // Tested only before a read starts: with a limit of 10, a first read of 128 bytes may pass it,
    // and the next one fails. A limit beyond the file's end is not reached, so reads there give 0
    // bytes and no error.
    if (open.position >= open.file->fail_read_after) return open.file->read_error;
    // The bytes may have been replaced by shorter ones while the file is open; the clamp keeps the
    // subtraction from wrapping round.
    const std::size_t available =
        open.file->bytes.size() - std::min(open.position, open.file->bytes.size());
    bytes_read = std::min(available, buffer.size());
    std::memcpy(buffer.data(), open.file->bytes.data() + open.position, bytes_read);
    open.position += bytes_read;
    return 0;
}

int MemoryFileSystem::close(FileHandle handle) {
    const auto found = handles_.find(handle);
    if (found == handles_.end()) return error::kBadFileHandle;
    // Taken before the erase, which makes the iterator invalid.
    const int failure = found->second.file->close_error;
    handles_.erase(found);
    return failure;
}

std::string MemoryFileSystem::locationOf(FileHandle handle) {
    const auto found = handles_.find(handle);
    return found == handles_.end() ? std::string() : found->second.location;
}

}  // namespace zelk
