#include "platform/zip/archive_file_system.h"

#include <charconv>

#include "core/errors/error_number.h"
#include "platform/zip/archive_path.h"

namespace zelk {

ArchiveFileSystem::ArchiveFileSystem(std::unique_ptr<ZipArchive> archive)
    : archive_(std::move(archive)) {}

std::string ArchiveFileSystem::folderText(EntryId folder) {
    return std::to_string(folder);
}

// With no archive the result is kNowhere whatever the text, so callers that test for kNowhere
// first never reach the null archive_.
ArchiveFileSystem::EntryId ArchiveFileSystem::folderOf(const std::string& folder) const {
    EntryId id = ZipArchive::kNowhere;
    if (archive_ == nullptr) return id;
    const char* end = folder.data() + folder.size();
    const auto [stop, failure] = std::from_chars(folder.data(), end, id);
    // The whole text must be a number: "12x" stops at the x, and empty or overflowing text fails
    // to parse.
    if (failure != std::errc() || stop != end) return ZipArchive::kNowhere;
    return id;
}

std::string ArchiveFileSystem::rootFolder() {
    return folderText(archive_ == nullptr ? ZipArchive::kNowhere : ZipArchive::kTop);
}

std::string ArchiveFileSystem::currentFolder() {
    return rootFolder();
}

std::string ArchiveFileSystem::hostFolder(std::string_view host_path) {
    std::string folder = rootFolder();
    std::size_t start = 0;
    while (start < host_path.size()) {
        std::size_t end = start;
        while (end < host_path.size() && !archive_path::isSeparator(host_path[end])) ++end;
        // Empty parts are skipped, so leading, doubled or trailing separators change nothing, and
        // an empty path gives the root.
        if (end > start) folder = enter(folder, host_path.substr(start, end - start));
        start = end + 1;
    }
    return folder;
}

std::string ArchiveFileSystem::enter(const std::string& folder, std::string_view host_name) {
    const EntryId from = folderOf(folder);
    // Nowhere stays nowhere, so a walk that has failed at one part cannot recover at a later one.
    if (from == ZipArchive::kNowhere) return folderText(ZipArchive::kNowhere);
    return folderText(archive_->enter(from, host_name));
}

void ArchiveFileSystem::forEachEntry(const std::string& folder,
                                     const std::function<void(FolderEntry)>& take) {
    const EntryId id = folderOf(folder);
    if (id != ZipArchive::kNowhere) archive_->forEachEntry(id, take);
}

std::optional<EntryKind> ArchiveFileSystem::kindOf(const std::string& folder,
                                                   std::string_view host_name) {
    const EntryId id = folderOf(folder);
    if (id == ZipArchive::kNowhere) return std::nullopt;
    return archive_->kindOf(id, host_name);
}

int ArchiveFileSystem::openResolved(const ResolvedName& name, FileHandle& handle) {
    const EntryId folder = folderOf(name.folder);
    if (folder == ZipArchive::kNowhere) return error::kPathNotFound;
    std::unique_ptr<MemberStream> stream;
    if (const int failure = archive_->openMember(folder, name.name, name.names_folder, stream);
        failure != 0) {
        return failure;
    }
    // A number is used up only once the member has opened; close does not give it back for reuse.
    handle = next_handle_++;
    open_.emplace(handle, std::move(stream));
    return 0;
}

int ArchiveFileSystem::read(FileHandle handle, std::span<std::uint8_t> buffer,
                            std::size_t& bytes_read) {
    // Set before the lookup, so an unknown handle also reports zero bytes.
    bytes_read = 0;
    const auto found = open_.find(handle);
    if (found == open_.end()) return error::kBadFileHandle;
    return found->second->read(buffer, bytes_read);
}

int ArchiveFileSystem::close(FileHandle handle) {
    // Erasing destroys the stream; closing the same handle again finds nothing and returns
    // kBadFileHandle.
    return open_.erase(handle) == 1 ? 0 : error::kBadFileHandle;
}

}  // namespace zelk
