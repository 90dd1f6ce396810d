#include "platform/zip/archive_file_system.h"

#include "core/error_number.h"
#include "platform/posix/dos_names.h"

namespace zelk {

namespace {

constexpr char kDot = '.';

bool hasNul(std::string_view name) {
    return name.find('\0') != std::string_view::npos;
}

}  // namespace

ArchiveFileSystem::ArchiveFileSystem(std::unique_ptr<ZipArchive> archive)
    : archive_(std::move(archive)) {}

std::optional<ArchiveFileSystem::EntryId> ArchiveFileSystem::entryNamed(EntryId folder,
                                                                        std::string_view name,
                                                                        Wanted wanted) const {
    switch (wanted) {
        case Wanted::kFolder:
            return archive_->child(folder, name, EntryKind::kFolder);
        case Wanted::kAnyEntry:
            if (auto file = archive_->child(folder, name, EntryKind::kFile)) return file;
            return archive_->child(folder, name, EntryKind::kFolder);
        case Wanted::kVisibleFile:
            // As on disk, a name that starts with a dot is hidden from a search.
            if (!name.empty() && name.front() == kDot) return std::nullopt;
            return archive_->child(folder, name, EntryKind::kFile);
    }
    return std::nullopt;
}

std::optional<ArchiveFileSystem::EntryId> ArchiveFileSystem::resolveComponent(
    EntryId folder, std::string_view component, Wanted wanted) const {
    // Wildcards mean something only to a search; anywhere else they are plain characters.
    if (wanted != Wanted::kVisibleFile && dos_names::hasWildcard(component)) {
        return entryNamed(folder, component, wanted);
    }
    std::vector<std::string> names;
    for (const ArchiveEntry& entry : archive_->entries(folder)) {
        // In name order, so a file and a folder of one name stand side by side.
        if (names.empty() || names.back() != entry.name) names.emplace_back(entry.name);
    }
    const auto fits = [&](const std::string& name) {
        return entryNamed(folder, name, wanted).has_value();
    };
    for (const std::string& candidate : dos_names::componentCandidates(component)) {
        if (const auto picked = dos_names::pickEntry(candidate, names, fits)) {
            return entryNamed(folder, *picked, wanted);
        }
    }
    return std::nullopt;
}

std::optional<ArchiveFileSystem::EntryId> ArchiveFileSystem::walkFolders(
    const std::vector<std::string>& components, std::size_t count) const {
    EntryId folder = ZipArchive::kTop;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& component = components[i];
        if (component == ".") continue;
        if (component == "..") {
            folder = archive_->parent(folder);
            continue;
        }
        const auto found = resolveComponent(folder, component, Wanted::kFolder);
        if (!found) return std::nullopt;
        folder = *found;
    }
    return folder;
}

std::string ArchiveFileSystem::findFirst(std::string_view mask) {
    if (archive_ == nullptr || hasNul(mask) || dos_names::hasDriveName(mask)) return {};
    const dos_names::DosPath path = dos_names::splitDosPath(mask);
    if (path.components.empty() || path.names_directory) return {};
    const std::string& last = path.components.back();
    if (last == "." || last == "..") return {};
    const auto folder = walkFolders(path.components, path.components.size() - 1);
    if (!folder) return {};
    const auto found = resolveComponent(*folder, last, Wanted::kVisibleFile);
    if (!found) return {};
    for (const ArchiveEntry& entry : archive_->entries(*folder)) {
        if (entry.id == *found) return std::string(entry.name);
    }
    return {};
}

int ArchiveFileSystem::openForReading(std::string_view name, FileHandle& handle) {
    // A C string would end at a NUL and name a shorter, different file.
    if (name.empty() || hasNul(name) || dos_names::hasWildcard(name)) return error::kBadFileName;
    if (archive_ == nullptr || dos_names::hasDriveName(name)) return error::kPathNotFound;
    const dos_names::DosPath path = dos_names::splitDosPath(name);
    const std::size_t count = path.components.size();
    const bool last_is_file = count > 0 && !path.names_directory && path.components.back() != "." &&
                              path.components.back() != "..";
    const auto folder = walkFolders(path.components, last_is_file ? count - 1 : count);
    if (!folder) return error::kPathNotFound;
    if (!last_is_file) return error::kAccessDenied;  // a folder, never a file

    const auto found = resolveComponent(*folder, path.components.back(), Wanted::kAnyEntry);
    if (!found) return error::kFileNotFound;
    if (archive_->kind(*found) == EntryKind::kFolder) return error::kAccessDenied;
    std::unique_ptr<MemberStream> stream;
    if (const int failure = archive_->openEntry(*found, stream); failure != 0) return failure;
    handle = next_handle_++;
    open_.emplace(handle, std::move(stream));
    return 0;
}

int ArchiveFileSystem::read(FileHandle handle, std::span<std::uint8_t> buffer,
                            std::size_t& bytes_read) {
    bytes_read = 0;
    const auto found = open_.find(handle);
    if (found == open_.end()) return error::kBadFileHandle;
    return found->second->read(buffer, bytes_read);
}

int ArchiveFileSystem::seek(FileHandle handle, std::uint64_t offset) {
    const auto found = open_.find(handle);
    if (found == open_.end()) return error::kBadFileHandle;
    return found->second->seekTo(offset);
}

int ArchiveFileSystem::close(FileHandle handle) {
    return open_.erase(handle) == 1 ? 0 : error::kBadFileHandle;
}

std::optional<std::vector<ArchiveEntry>> ArchiveFileSystem::listFolder(
    std::string_view path) const {
    if (archive_ == nullptr) return std::nullopt;
    const auto folder = archive_->folderAt(path);
    if (!folder) return std::nullopt;
    return archive_->entries(*folder);
}

}  // namespace zelk
