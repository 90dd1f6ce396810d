#include "platform/zip/zip_archive.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <new>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/errors/error_number.h"
#include "core/errors/fatal_error.h"
#include "core/errors/location.h"
#include "core/files/dos_name.h"
#include "platform/posix/stop_request.h"
#include "platform/zip/archive_path.h"
#include "platform/zip/zip_library.h"

namespace zelk {

namespace {

constexpr int kDecompress = 0;  // zip_compression_method_supported: reading
constexpr std::uint8_t kHighestAsciiByte = 0x7F;

bool hasByteAboveAscii(std::string_view name) {
    return std::any_of(name.begin(), name.end(),
                       [](char c) { return static_cast<std::uint8_t>(c) > kHighestAsciiByte; });
}

[[noreturn]] void throwOutOfMemory() {
    throw FatalError(error::kOutOfStringSpace, location::kUnknown);
}

void pollStop(const ZipArchive::StopCheck& stop) {
    if (stop && stop()) throw EndRequest();
}

}  // namespace

ZipArchive::ZipArchive(std::unique_ptr<ArchiveSource> source, zip* archive)
    : library_(openedZipLibrary()), source_(std::move(source)), archive_(archive) {}

ZipArchive::~ZipArchive() {
    // Read-only and unchanged: discarding writes nothing, as closing would not either.
    library_.zip_discard(archive_);
}

ZipArchive::StopCheck ZipArchive::defaultStopCheck() {
    return &stopRequested;
}

std::unique_ptr<ZipArchive> ZipArchive::openFile(const std::string& host_path, const Bounds& bounds,
                                                 const StopCheck& stop) {
    return open(ArchiveSource::openFile(host_path), bounds, stop);
}

std::unique_ptr<ZipArchive> ZipArchive::openBytes(std::span<const std::uint8_t> bytes,
                                                  const Bounds& bounds, const StopCheck& stop) {
    return open(ArchiveSource::ofBytes(bytes), bounds, stop);
}

// Memory that runs out anywhere on the way is the error stop 14, never a crash, and never a
// file taken for no archive.
std::unique_ptr<ZipArchive> ZipArchive::open(std::unique_ptr<ArchiveSource> source,
                                             const Bounds& bounds, const StopCheck& stop) {
    try {
        return openChecked(std::move(source), bounds, stop);
    } catch (const std::bad_alloc&) {
        throwOutOfMemory();
    }
}

std::unique_ptr<ZipArchive> ZipArchive::openChecked(std::unique_ptr<ArchiveSource> source,
                                                    const Bounds& bounds, const StopCheck& stop) {
    if (source == nullptr) return nullptr;
    // Told without the library, which is loaded only for a file that holds a sound directory.
    ArchiveDirectory directory;
    if (directory.inspect(*source, bounds, stop) != ArchiveDirectory::Verdict::kSound) {
        return nullptr;
    }
    const ZipLibrary* library = zipLibrary();
    if (library == nullptr) return nullptr;
    zip_error_t failure;
    library->zip_error_init(&failure);
    source->watchForStop(&stop);
    zip_source_t* library_source = source->makeLibrarySource(*library, &failure);
    zip* archive = nullptr;
    errno = 0;
    if (library_source != nullptr) {
        archive = library->zip_open_from_source(library_source, ZIP_RDONLY, &failure);
        if (archive == nullptr) library->zip_source_free(library_source);
    }
    const bool out_of_memory =
        library->zip_error_code_zip(&failure) == ZIP_ER_MEMORY || errno == ENOMEM;
    library->zip_error_fini(&failure);
    if (archive == nullptr) {
        if (source->stopSeen()) throw EndRequest();
        // The library tells a directory it could not read for want of memory as no archive
        // at all; the directory is known to be sound by now, and the system's own error for
        // the allocation that failed tells the shortage apart.
        if (out_of_memory) throwOutOfMemory();
        return nullptr;
    }
    std::unique_ptr<ZipArchive> opened(new ZipArchive(std::move(source), archive));
    if (!opened->buildTree(directory, stop)) return nullptr;
    opened->source_->watchForStop(nullptr);
    return opened;
}

bool ZipArchive::nameIsUtf8(std::uint64_t index, const char* raw_name) const {
    if (!hasByteAboveAscii(raw_name)) return false;
    // The library keeps the name's bytes and reads them as code page 437 unless the member's
    // UTF-8 flag (or a Unicode path field) says otherwise. Asked for the name by those rules,
    // it hands back the stored bytes themselves when they are UTF-8, and a converted copy
    // when they are code page 437.
    errno = 0;
    const char* strict_name = library_.zip_get_name(archive_, index, ZIP_FL_ENC_STRICT);
    if (strict_name == nullptr) throwIfOutOfMemory();
    return strict_name == raw_name;
}

void ZipArchive::throwIfOutOfMemory() const {
    if (library_.zip_error_code_zip(library_.zip_get_error(archive_)) == ZIP_ER_MEMORY ||
        errno == ENOMEM) {
        throwOutOfMemory();
    }
}

// The library's entries must be the directory checked before it read them: the same count and
// the same names, in order.
bool ZipArchive::buildTree(const ArchiveDirectory& directory, const StopCheck& stop) {
    const zip_int64_t count = library_.zip_get_num_entries(archive_, 0);
    if (count < 0 || static_cast<std::uint64_t>(count) >= kNoMember ||
        static_cast<std::uint64_t>(count) != directory.memberCount()) {
        return false;
    }
    nodes_.clear();
    nodes_.push_back(Node{});  // the top

    // Folders are looked up while the tree is built; files are only added, and of two that
    // land on one path the later is dropped once all are sorted.
    std::map<std::pair<EntryId, std::string_view>, EntryId> folders;
    nodes_.reserve(static_cast<std::size_t>(count) + 1);
    for (zip_int64_t index = 0; index < count; ++index) {
        pollStop(stop);
        const auto member = static_cast<std::uint64_t>(index);
        errno = 0;
        const char* raw_name = library_.zip_get_name(archive_, member, ZIP_FL_ENC_RAW);
        if (raw_name == nullptr) throwIfOutOfMemory();
        if (raw_name == nullptr || !directory.nameAgrees(member, raw_name)) return false;
        const bool utf8 = nameIsUtf8(member, raw_name);
        const archive_path::MemberPath path = archive_path::splitMemberName(raw_name);
        // A name that comes down to the top itself names nothing a lookup could reach.
        if (path.components.empty()) continue;
        EntryId folder = kTop;
        const std::size_t folder_parts = path.components.size() - (path.names_folder ? 0 : 1);
        for (std::size_t part = 0; part < folder_parts; ++part) {
            const std::string_view name = path.components[part];
            const auto [found, added] =
                folders.try_emplace({folder, name}, static_cast<EntryId>(nodes_.size()));
            if (added) nodes_.push_back(Node{name, folder, kNoMember, EntryKind::kFolder, utf8});
            folder = found->second;
        }
        // Every entry's number must stay below the one that means nowhere.
        if (nodes_.size() >= kNowhere) return false;
        if (!path.names_folder) {
            nodes_.push_back(Node{path.components.back(), folder,
                                  static_cast<std::uint32_t>(member), EntryKind::kRegularFile,
                                  utf8});
        }
    }

    by_folder_.resize(nodes_.size() - 1);
    for (EntryId id = 1; id < nodes_.size(); ++id) by_folder_[id - 1] = id;
    const auto place = [this](EntryId id) {
        const Node& node = nodes_[id];
        return std::tie(node.parent, node.name, node.kind);
    };
    // The first in the directory is the one found on a path that two members share.
    std::sort(by_folder_.begin(), by_folder_.end(), [&place](EntryId a, EntryId b) {
        return std::make_pair(place(a), a) < std::make_pair(place(b), b);
    });
    by_folder_.erase(std::unique(by_folder_.begin(), by_folder_.end(),
                                 [&place](EntryId a, EntryId b) { return place(a) == place(b); }),
                     by_folder_.end());
    by_folder_.shrink_to_fit();
    nodes_.shrink_to_fit();
    return true;
}

std::uint64_t ZipArchive::memberCount() const {
    const zip_int64_t count = library_.zip_get_num_entries(archive_, 0);
    return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

ArchiveMember ZipArchive::member(std::uint64_t index) const {
    ArchiveMember described;
    const char* raw_name = library_.zip_get_name(archive_, index, ZIP_FL_ENC_RAW);
    if (raw_name == nullptr) {
        library_.zip_error_clear(archive_);
        return described;
    }
    described.raw_name = raw_name;
    described.utf8 = nameIsUtf8(index, raw_name);
    described.kind = archive_path::splitMemberName(raw_name).names_folder ? EntryKind::kFolder
                                                                          : EntryKind::kRegularFile;
    zip_stat_t status;
    library_.zip_stat_init(&status);
    if (library_.zip_stat_index(archive_, index, 0, &status) == 0) {
        described.size_bytes = status.size;
        described.method = status.comp_method;
        described.encrypted = status.encryption_method != ZIP_EM_NONE;
        described.readable_method =
            library_.zip_compression_method_supported(status.comp_method, kDecompress) != 0;
    } else {
        library_.zip_error_clear(archive_);
    }
    return described;
}

std::optional<ZipArchive::EntryId> ZipArchive::folderAt(std::string_view path) const {
    EntryId folder = kTop;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = start;
        while (end < path.size() && !archive_path::isSeparator(path[end])) ++end;
        if (end > start) {
            const auto found = child(folder, path.substr(start, end - start), EntryKind::kFolder);
            if (!found) return std::nullopt;
            folder = *found;
        }
        start = end + 1;
    }
    return folder;
}

std::string ZipArchive::pathOf(EntryId entry) const {
    std::vector<std::string_view> parts;
    for (EntryId at = entry; at != kTop && at < nodes_.size(); at = nodes_[at].parent) {
        parts.push_back(nodes_[at].name);
    }
    std::string path;
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        if (!path.empty()) path += '/';
        path += *part;
    }
    return path;
}

std::vector<ArchiveEntry> ZipArchive::entries(EntryId folder) const {
    const auto first =
        std::lower_bound(by_folder_.begin(), by_folder_.end(), folder,
                         [this](EntryId id, EntryId wanted) { return nodes_[id].parent < wanted; });
    std::vector<ArchiveEntry> listed;
    for (auto it = first; it != by_folder_.end() && nodes_[*it].parent == folder; ++it) {
        const Node& node = nodes_[*it];
        listed.push_back(ArchiveEntry{node.name, node.kind, node.utf8, *it});
    }
    return listed;
}

std::optional<ZipArchive::EntryId> ZipArchive::child(EntryId folder, std::string_view name,
                                                     EntryKind kind) const {
    const auto wanted = std::make_tuple(folder, name, kind);
    const auto found = std::lower_bound(
        by_folder_.begin(), by_folder_.end(), wanted,
        [this](EntryId id, const std::tuple<EntryId, std::string_view, EntryKind>& key) {
            const Node& node = nodes_[id];
            return std::tie(node.parent, node.name, node.kind) < key;
        });
    if (found == by_folder_.end()) return std::nullopt;
    const Node& node = nodes_[*found];
    if (std::tie(node.parent, node.name, node.kind) != wanted) return std::nullopt;
    return *found;
}

ZipArchive::EntryId ZipArchive::enter(EntryId folder, std::string_view name) const {
    if (folder >= nodes_.size() || nodes_[folder].kind != EntryKind::kFolder) return kNowhere;
    if (name == ".") return folder;
    if (name == "..") return nodes_[folder].parent;
    return child(folder, name, EntryKind::kFolder).value_or(kNowhere);
}

void ZipArchive::forEachEntry(EntryId folder, const std::function<void(FolderEntry)>& take) const {
    if (folder >= nodes_.size()) return;
    for (const ArchiveEntry& entry : entries(folder)) {
        std::string name(entry.name);
        take(entry.utf8 ? FolderEntry::withUtf8Name(std::move(name), entry.kind)
                        : FolderEntry::withCp437Name(std::move(name), entry.kind));
    }
}

std::optional<EntryKind> ZipArchive::kindOf(EntryId folder, std::string_view name) const {
    if (folder >= nodes_.size()) return std::nullopt;
    // Every folder holds these two, as on a disk.
    if (dos_name::isDotOrDotDot(name)) return EntryKind::kFolder;
    // A file first, as an open takes it; a folder of the same name is still found among
    // the folders of a listing.
    if (child(folder, name, EntryKind::kRegularFile)) return EntryKind::kRegularFile;
    if (child(folder, name, EntryKind::kFolder)) return EntryKind::kFolder;
    return std::nullopt;
}

int ZipArchive::openMember(EntryId folder, std::string_view name, bool names_folder,
                           std::unique_ptr<MemberStream>& stream) {
    if (folder >= nodes_.size()) return error::kPathNotFound;
    if (name.empty() || dos_name::isDotOrDotDot(name)) return error::kAccessDenied;
    if (const auto file = child(folder, name, EntryKind::kRegularFile)) {
        // A file named with a separator after it is used as a folder on the way.
        if (names_folder) return error::kPathNotFound;
        return openEntry(*file, stream);
    }
    if (child(folder, name, EntryKind::kFolder)) return error::kAccessDenied;
    return error::kFileNotFound;
}

int ZipArchive::openEntry(EntryId file, std::unique_ptr<MemberStream>& stream) {
    if (file >= nodes_.size() || nodes_[file].kind != EntryKind::kRegularFile) {
        return error::kAccessDenied;
    }
    auto opened = std::make_unique<MemberStream>(archive_, nodes_[file].member);
    if (const int failure = opened->open(); failure != 0) return failure;
    stream = std::move(opened);
    return 0;
}

}  // namespace zelk
