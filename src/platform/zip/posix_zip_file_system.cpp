#include "platform/zip/posix_zip_file_system.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>

#include "core/errors/error_number.h"
#include "core/files/dos_name.h"
#include "platform/zip/archive_path.h"

namespace zelk {

namespace {

constexpr char kPlaceMark = '\0';
constexpr char kHostSeparator = '/';

// The host folder that holds what a path names: the path without its last part.
std::string holderOf(std::string_view host_path) {
    // "/mags/X.ZIP" gives "/mags", "X.ZIP" gives the empty text, and "/X.ZIP" gives "/", which a
    // plain cut at 0 would lose.
    const std::size_t last = host_path.rfind(kHostSeparator);
    if (last == std::string_view::npos) return {};  // the current folder
    if (last == 0) return std::string(1, kHostSeparator);
    return std::string(host_path.substr(0, last));
}

template <typename Number>
bool parseNumber(std::string_view text, Number& number) {
    const auto [stop, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The number must fill the whole text: from_chars stops at the first character that does not
    // fit, and an empty text fails.
    return failure == std::errc() && stop == text.data() + text.size();
}

}  // namespace

// Archive 2, folder 7 and outside "/mags" become NUL "2" NUL "7" NUL "/mags". The host folder
// comes last, so placeOf() can take the rest of the text as it is.
std::string PosixZipFileSystem::placeText(const Place& place) {
    std::string text(1, kPlaceMark);
    text += std::to_string(place.archive);
    text += kPlaceMark;
    text += std::to_string(place.folder);
    text += kPlaceMark;
    text += place.outside;
    return text;
}

std::optional<PosixZipFileSystem::Place> PosixZipFileSystem::placeOf(
    const std::string& folder) const {
    if (folder.empty() || folder.front() != kPlaceMark) return std::nullopt;
    const std::size_t archive_end = folder.find(kPlaceMark, 1);
    const std::size_t folder_end = folder.find(kPlaceMark, archive_end + 1);
    Place place;
    if (archive_end == std::string::npos || folder_end == std::string::npos ||
        !parseNumber(std::string_view(folder).substr(1, archive_end - 1), place.archive) ||
        !parseNumber(std::string_view(folder).substr(archive_end + 1, folder_end - archive_end - 1),
                     place.folder)) {
        return std::nullopt;
    }
    place.outside = folder.substr(folder_end + 1);
    return place;
}

PosixZipFileSystem::OpenArchive* PosixZipFileSystem::openArchiveOf(const Place& place) {
    for (OpenArchive& open : archives_) {
        if (open.serial != place.archive) continue;
        open.last_used = ++uses_;
        return &open;
    }
    return nullptr;
}

ZipArchive* PosixZipFileSystem::archiveOf(const Place& place) {
    OpenArchive* open = openArchiveOf(place);
    return open == nullptr ? nullptr : open->archive.get();
}

void PosixZipFileSystem::makeRoomForAnArchive() {
    if (archives_.size() < kMostOpenArchives) return;
    auto oldest = archives_.end();
    for (auto it = archives_.begin(); it != archives_.end(); ++it) {
        if (it->open_members == 0 &&
            (oldest == archives_.end() || it->last_used < oldest->last_used))
            oldest = it;
    }
    // Every one has a member open: one more stays open until they are closed.
    if (oldest == archives_.end()) return;
    if (const auto probe = probed_.find(oldest->identity); probe != probed_.end()) {
        probe->second.open.reset();
    }
    archives_.erase(oldest);
}

std::optional<PosixZipFileSystem::Serial> PosixZipFileSystem::archiveAt(
    const std::string& host_path) {
    // A C string would end at a NUL and name a shorter, different file.
    if (host_path.find('\0') != std::string::npos) return std::nullopt;
    struct stat status {};
    if (::stat(host_path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    // One file reached by two paths is one archive. A file found to be none is asked again
    // only once it has changed; one found to be an archive is taken as it was while it is open.
    const FileIdentity identity{status.st_dev, status.st_ino};
    const FileVersion version{status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
    if (const auto known = probed_.find(identity); known != probed_.end()) {
        if (known->second.open) {
            archiveOf(Place{*known->second.open, ZipArchive::kTop, {}});
            return known->second.open;
        }
        if (!known->second.archive && known->second.version == version) return std::nullopt;
    }
    makeRoomForAnArchive();
    std::optional<Serial> found;
    if (std::unique_ptr<ZipArchive> archive = ZipArchive::openFile(host_path, bounds_)) {
        found = next_serial_++;
        ++openings_;
        char* real_path = ::realpath(host_path.c_str(), nullptr);
        std::string location = real_path == nullptr ? std::string() : std::string(real_path);
        std::free(real_path);
        archives_.push_back(
            OpenArchive{*found, identity, std::move(location), std::move(archive), 0, ++uses_});
    }
    probed_.insert_or_assign(identity, Probe{version, found.has_value(), found});
    return found;
}

std::optional<std::string> PosixZipFileSystem::throughArchive(std::string_view host_path) {
    // The first part of the path that is no folder decides: an archive, or a plain file that
    // the host will refuse to go through.
    for (std::size_t end = host_path.find(kHostSeparator, 1); end != std::string_view::npos;
         end = host_path.find(kHostSeparator, end + 1)) {
        const std::string part(host_path.substr(0, end));
        struct stat status {};
        if (::stat(part.c_str(), &status) != 0) return std::nullopt;
        if (S_ISDIR(status.st_mode)) continue;
        const std::optional<Serial> archive = archiveAt(part);
        if (!archive) return std::nullopt;
        std::string folder = placeText(Place{*archive, ZipArchive::kTop, holderOf(part)});
        const std::string_view inside = host_path.substr(end + 1);
        std::size_t start = 0;
        while (start < inside.size()) {
            std::size_t stop = start;
            while (stop < inside.size() && !archive_path::isSeparator(inside[stop])) ++stop;
            if (stop > start) folder = enter(folder, inside.substr(start, stop - start));
            start = stop + 1;
        }
        return folder;
    }
    return std::nullopt;
}

std::string PosixZipFileSystem::hostFolder(std::string_view host_path) {
    const std::string path(host_path);
    if (path.find('\0') != std::string::npos) return PosixFileSystem::hostFolder(host_path);
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) return PosixFileSystem::hostFolder(host_path);
        const std::optional<Serial> archive = archiveAt(path);
        if (!archive) return PosixFileSystem::hostFolder(host_path);
        return placeText(Place{*archive, ZipArchive::kTop, holderOf(host_path)});
    }
    // A file on the way: the path may run through an archive.
    if (errno == ENOTDIR) {
        if (auto inside = throughArchive(host_path)) return std::move(*inside);
    }
    return PosixFileSystem::hostFolder(host_path);
}

std::string PosixZipFileSystem::enter(const std::string& folder, std::string_view host_name) {
    if (auto place = placeOf(folder)) {
        if (place->folder == ZipArchive::kTop && host_name == "..") return place->outside;
        ZipArchive* archive = archiveOf(*place);
        place->folder =
            archive == nullptr ? ZipArchive::kNowhere : archive->enter(place->folder, host_name);
        return placeText(*place);
    }
    std::string path = PosixFileSystem::enter(folder, host_name);
    if (dos_name::isDotOrDotDot(host_name)) return path;
    if (const std::optional<Serial> archive = archiveAt(path)) {
        return placeText(Place{*archive, ZipArchive::kTop, folder});
    }
    return path;
}

void PosixZipFileSystem::forEachEntry(const std::string& folder,
                                      const std::function<void(FolderEntry)>& take) {
    if (const auto place = placeOf(folder)) {
        if (ZipArchive* archive = archiveOf(*place)) archive->forEachEntry(place->folder, take);
        return;
    }
    PosixFileSystem::forEachEntry(folder, take);
}

std::optional<EntryKind> PosixZipFileSystem::kindOf(const std::string& folder,
                                                    std::string_view host_name) {
    if (const auto place = placeOf(folder)) {
        ZipArchive* archive = archiveOf(*place);
        if (archive == nullptr) return std::nullopt;
        return archive->kindOf(place->folder, host_name);
    }
    const std::optional<EntryKind> kind = PosixFileSystem::kindOf(folder, host_name);
    if (kind == EntryKind::kRegularFile && archiveAt(PosixFileSystem::enter(folder, host_name))) {
        return EntryKind::kFolder;
    }
    return kind;
}

int PosixZipFileSystem::openResolved(const ResolvedName& name, FileHandle& handle) {
    if (const auto place = placeOf(name.folder)) {
        OpenArchive* open = openArchiveOf(*place);
        if (open == nullptr) return error::kPathNotFound;
        std::unique_ptr<MemberStream> stream;
        if (const int failure =
                open->archive->openMember(place->folder, name.name, name.names_folder, stream);
            failure != 0) {
            return failure;
        }
        std::string location;
        if (!open->location.empty()) {
            const std::string inside = open->archive->pathOf(place->folder);
            location = open->location + kHostSeparator + inside +
                       (inside.empty() ? "" : std::string(1, kHostSeparator)) + name.name;
        }
        handle = next_member_handle_--;
        members_.emplace(handle,
                         OpenMember{std::move(stream), place->archive, std::move(location)});
        ++open->open_members;
        return 0;
    }
    // An archive is a folder, and a folder does not open as a file.
    if (!name.name.empty() && !dos_name::isDotOrDotDot(name.name) &&
        archiveAt(PosixFileSystem::enter(name.folder, name.name))) {
        return error::kAccessDenied;
    }
    return PosixFileSystem::openResolved(name, handle);
}

int PosixZipFileSystem::read(FileHandle handle, std::span<std::uint8_t> buffer,
                             std::size_t& bytes_read) {
    if (const auto member = members_.find(handle); member != members_.end()) {
        return member->second.stream->read(buffer, bytes_read);
    }
    return PosixFileSystem::read(handle, buffer, bytes_read);
}

std::string PosixZipFileSystem::locationOf(FileHandle handle) {
    if (const auto member = members_.find(handle); member != members_.end()) {
        return member->second.location;
    }
    return PosixFileSystem::locationOf(handle);
}

int PosixZipFileSystem::close(FileHandle handle) {
    const auto member = members_.find(handle);
    if (member == members_.end()) return PosixFileSystem::close(handle);
    for (OpenArchive& open : archives_) {
        if (open.serial == member->second.archive) --open.open_members;
    }
    members_.erase(member);
    return 0;
}

}  // namespace zelk
