#include "platform/zip/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/errors/error_number.h"
#include "core/files/dos_name.h"
#include "platform/zip/archive_path.h"
#include "platform/zip/zip_library.h"

namespace zelk {

namespace {

constexpr zip_int64_t kToTheEnd = -1;  // zip_source_filep_create: the whole file
constexpr int kDecompress = 0;         // zip_compression_method_supported: reading
constexpr std::uint8_t kHighestAsciiByte = 0x7F;

bool hasByteAboveAscii(std::string_view name) {
    return std::any_of(name.begin(), name.end(),
                       [](char c) { return static_cast<std::uint8_t>(c) > kHighestAsciiByte; });
}

// Opened without blocking, so that a pipe or a device named as an archive cannot hold the
// viewer up before it is turned away; only a regular file is read.
std::FILE* openRegularFile(const std::string& host_path) {
    const int descriptor = ::open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) return nullptr;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return nullptr;
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(descriptor, "rb");
    if (file == nullptr) ::close(descriptor);
    return file;
}

// A ZIP archive ends with the record of its directory, which only the archive's comment (at
// most 65,535 bytes) may follow: a file without its signature there is no archive, and is
// known as none without the archive library.
constexpr std::string_view kEndOfDirectorySignature = "PK\x05\x06";
constexpr std::size_t kEndOfDirectoryBytes = 22;
constexpr std::size_t kLongestComment = 65535;

bool endsLikeAnArchive(std::span<const std::uint8_t> tail) {
    const std::string_view text(reinterpret_cast<const char*>(tail.data()), tail.size());
    return text.find(kEndOfDirectorySignature) != std::string_view::npos;
}

bool mayHoldArchive(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kEndOfDirectoryBytes) return false;
    return endsLikeAnArchive(
        bytes.last(std::min(bytes.size(), kEndOfDirectoryBytes + kLongestComment)));
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Reads the file's end and goes back to its start.
bool mayHoldArchive(std::FILE* file) {
    if (::fseeko(file, 0, SEEK_END) != 0) return false;
    const off_t size = ::ftello(file);
    if (size < static_cast<off_t>(kEndOfDirectoryBytes)) return false;
    const auto reach = static_cast<off_t>(kEndOfDirectoryBytes + kLongestComment);
    const off_t start = std::max<off_t>(0, size - reach);
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(size - start));
    const bool read = ::fseeko(file, start, SEEK_SET) == 0 &&
                      std::fread(tail.data(), 1, tail.size(), file) == tail.size();
    std::rewind(file);
    return read && endsLikeAnArchive(tail);
}

}  // namespace

ZipArchive::ZipArchive(zip* archive) : library_(openedZipLibrary()), archive_(archive) {}

ZipArchive::~ZipArchive() {
    // Read-only and unchanged: discarding writes nothing, as closing would not either.
    library_.zip_discard(archive_);
}

std::unique_ptr<ZipArchive> ZipArchive::openFile(const std::string& host_path) {
    if (host_path.find('\0') != std::string::npos) return nullptr;
    // Closed here until the archive's source owns it, also when memory runs out on the way.
    std::unique_ptr<std::FILE, FileCloser> file(openRegularFile(host_path));
    if (file == nullptr || !mayHoldArchive(file.get()) || zipLibrary() == nullptr) return nullptr;
    const ZipLibrary& library = openedZipLibrary();
    zip_error_t failure;
    library.zip_error_init(&failure);
    zip_source_t* source = library.zip_source_filep_create(file.get(), 0, kToTheEnd, &failure);
    if (source == nullptr) {
        library.zip_error_fini(&failure);
        return nullptr;
    }
    file.release();  // the source closes it from here on
    // The directory is trusted as it stands: each member's own header and check sum are
    // checked when it is read, where a fault is reported with its number.
    zip* archive = library.zip_open_from_source(source, ZIP_RDONLY, &failure);
    library.zip_error_fini(&failure);
    if (archive == nullptr) {
        library.zip_source_free(source);  // closes the file
        return nullptr;
    }
    std::unique_ptr<ZipArchive> opened(new ZipArchive(archive));
    if (!opened->buildTree()) return nullptr;
    return opened;
}

std::unique_ptr<ZipArchive> ZipArchive::openBytes(std::span<const std::uint8_t> bytes) {
    if (!mayHoldArchive(bytes) || zipLibrary() == nullptr) return nullptr;
    const ZipLibrary& library = openedZipLibrary();
    zip_error_t failure;
    library.zip_error_init(&failure);
    zip_source_t* source =
        library.zip_source_buffer_create(bytes.data(), bytes.size(), 0, &failure);
    if (source == nullptr) {
        library.zip_error_fini(&failure);
        return nullptr;
    }
    zip* archive = library.zip_open_from_source(source, ZIP_RDONLY, &failure);
    library.zip_error_fini(&failure);
    if (archive == nullptr) {
        library.zip_source_free(source);
        return nullptr;
    }
    std::unique_ptr<ZipArchive> opened(new ZipArchive(archive));
    if (!opened->buildTree()) return nullptr;
    return opened;
}

bool ZipArchive::nameIsUtf8(std::uint64_t index, const char* raw_name) const {
    if (!hasByteAboveAscii(raw_name)) return false;
    // The library keeps the name's bytes and reads them as code page 437 unless the member's
    // UTF-8 flag (or a Unicode path field) says otherwise. Asked for the name by those rules,
    // it hands back the stored bytes themselves when they are UTF-8, and a converted copy
    // when they are code page 437.
    return library_.zip_get_name(archive_, index, ZIP_FL_ENC_STRICT) == raw_name;
}

bool ZipArchive::buildTree() {
    const zip_int64_t count = library_.zip_get_num_entries(archive_, 0);
    if (count < 0 || static_cast<std::uint64_t>(count) >= kNoMember) return false;
    nodes_.clear();
    nodes_.push_back(Node{});  // the top

    // Folders are looked up while the tree is built; files are only added, and of two that
    // land on one path the later is dropped once all are sorted.
    std::map<std::pair<EntryId, std::string_view>, EntryId> folders;
    nodes_.reserve(static_cast<std::size_t>(count) + 1);
    for (zip_int64_t index = 0; index < count; ++index) {
        const auto member = static_cast<std::uint64_t>(index);
        const char* raw_name = library_.zip_get_name(archive_, member, ZIP_FL_ENC_RAW);
        if (raw_name == nullptr) return false;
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
