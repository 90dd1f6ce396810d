/*
 * Builds folder entries that pair a host name with its code page 437 form.
 */
#include "core/folder_entry.h"

#include <utility>

#include "core/cp437.h"

namespace zelk {

FolderEntry FolderEntry::withUtf8Name(std::string host_name, EntryKind kind) {
    // Converted before the return, because the move there leaves host_name unspecified.
    std::optional<std::string> cp437_name = utf8ToCp437(host_name);
    return FolderEntry{std::move(host_name), std::move(cp437_name), kind};
}

FolderEntry FolderEntry::withCp437Name(std::string host_name, EntryKind kind) {
    std::string cp437_name = host_name;
    return FolderEntry{std::move(host_name), std::move(cp437_name), kind};
}

}  // namespace zelk
