#include "core/files/dos_file_system.h"

#include <utility>

#include "core/errors/error_number.h"
#include "core/files/dos_name.h"

namespace zelk {

std::string DosFileSystem::findFirst(std::string_view mask) {
    return walk_.findFirst(mask);
}

int DosFileSystem::openForReading(std::string_view name, FileHandle& handle) {
    // A C string would end at a NUL and name a shorter, different file.
    if (name.empty() || name.find('\0') != std::string_view::npos ||
        dos_name::hasWildcard(name.substr(exactPrefixLength(name)))) {
        return error::kBadFileName;
    }
    const std::optional<ResolvedName> resolved = walk_.resolve(name);
    if (!resolved) return error::kPathNotFound;  // a drive, which this host has not
    return openResolved(*resolved, handle);
}

void DosFileSystem::setExactPrefix(std::string prefix) {
    walk_.setExactPrefix(std::move(prefix));
}

std::size_t DosFileSystem::exactPrefixLength(std::string_view name) const {
    return walk_.exactPrefixLength(name);
}

std::optional<std::string> DosFileSystem::findMagazine(std::string_view host_path) {
    return walk_.findMagazine(host_path);
}

HostPathKind DosFileSystem::kindOfHostPath(std::string_view host_path) {
    return walk_.kindOfHostPath(host_path);
}

}  // namespace zelk
