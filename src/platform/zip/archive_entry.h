#pragma once

#include <cstdint>
#include <string_view>

#include "core/files/folder_entry.h"

namespace zelk {

// One entry of a folder inside an archive: the raw bytes of its name (one part of a member's
// path) and how to read them.
struct ArchiveEntry {
    std::string_view name;  // valid while the archive is open
    EntryKind kind = EntryKind::kRegularFile;
    // The bytes are UTF-8, by the member's flag (or its Unicode path field), rather than code
    // page 437. Only told for names with bytes above 7Fh, which read alike either way else.
    bool utf8 = false;
    std::uint32_t id = 0;  // the entry's number in its archive
};

}  // namespace zelk
