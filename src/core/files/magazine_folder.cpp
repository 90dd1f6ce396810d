/*
 * Decides whether a host path is a magazine folder, and on success fixes the file system's exact
 * prefix to it.
 */
#include "core/files/magazine_folder.h"

#include <optional>
#include <utility>

#include "core/files/magazine_files.h"

namespace zelk {

bool MagazineFolder::holdsCatalogue(FileSystem& files, std::string_view directory) {
    return !findFile(files, std::string(directory) + std::string(kCatalogueFileName)).empty();
}

MagazineFolder MagazineFolder::adopt(FileSystem& files, std::string_view host_path) {
    if (std::optional<std::string> directory = files.findMagazine(host_path)) {
        // Must come before the move below, which empties the text.
        files.setExactPrefix(*directory);
        return {Refusal::kNone, std::move(*directory), {}};
    }
    // Asked only after the catalogue was not found, to choose the refusal.
    HostPathKind named = files.kindOfHostPath(host_path);
    if (!named.kind) return {Refusal::kMissing, {}, std::move(named.why_missing)};
    if (*named.kind != EntryKind::kFolder) return {Refusal::kNotAFolder, {}, {}};
    return {Refusal::kNoCatalogue, {}, {}};
}

}  // namespace zelk
