#include "core/files/folder_entry.h"

#include <algorithm>
#include <utility>

#include "core/text/cp437.h"
#include "core/text/utf8.h"

namespace zelk {

namespace {

// Plain ASCII is the same in UTF-8 and in code page 437, and its bytes compare as they stand.
bool isAscii(const std::string& name) {
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= kLastAscii; });
}

}  // namespace

FolderEntry FolderEntry::withUtf8Name(std::string host_name, EntryKind kind) {
    std::optional<std::string> cp437_name;
    if (!isAscii(host_name)) cp437_name = utf8ToCp437(host_name);
    return FolderEntry{std::move(host_name), std::move(cp437_name), kind};
}

FolderEntry FolderEntry::withCp437Name(std::string host_name, EntryKind kind) {
    std::optional<std::string> cp437_name;
    if (!isAscii(host_name)) cp437_name = host_name;
    return FolderEntry{std::move(host_name), std::move(cp437_name), kind};
}

}  // namespace zelk
