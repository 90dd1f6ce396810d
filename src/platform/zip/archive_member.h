#pragma once

#include <cstdint>
#include <string>

#include "core/files/folder_entry.h"

namespace zelk {

// One member of an archive as its directory describes it.
struct ArchiveMember {
    std::string raw_name;                      // the name's bytes as stored
    bool utf8 = false;                         // as ArchiveEntry::utf8
    EntryKind kind = EntryKind::kRegularFile;  // a name that ends in a separator is a folder
    std::uint64_t size_bytes = 0;              // unpacked, as the directory says
    std::uint16_t method = 0;                  // the compression method's number
    bool encrypted = false;
    bool readable_method = false;  // the library here decodes the method
};

}  // namespace zelk
