#pragma once

#include <cstdint>
#include <string_view>

namespace zelk {

enum class EntryKind : std::uint8_t { kFile, kFolder };

// One entry of a folder inside an archive, as the name rules see it: the raw bytes of its
// name (one part of a member's path) and how to read them.
struct ArchiveEntry {
    std::string_view name;  // valid while the archive is open
    EntryKind kind = EntryKind::kFile;
    // The bytes are UTF-8, by the member's flag (or its Unicode path field), rather than code
    // page 437. Only told for names with bytes above 7Fh, which read alike either way else.
    bool utf8 = false;
    std::uint32_t id = 0;  // the entry's number in its archive
};

}  // namespace zelk
