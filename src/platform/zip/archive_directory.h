#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/files/archive_bounds.h"
#include "platform/zip/archive_source.h"

namespace zelk {

// The directory of a ZIP archive as its end record points at it, read and checked before the
// archive library reads it. The library keeps a few hundred bytes for every entry the
// directory lists and reads each member from wherever its entry points; so an archive is
// refused, as a damaged one, when its directory is larger than the bounds, when it has more
// than one directory that could be read, or when its entries overlap: two that share a
// member's header or data, an entry whose member's own header names another member, or a
// member that runs into the directory. The end records are found as the library finds them,
// every one it could take, and a directory is read by the library's rules, so that whichever
// it takes is the one checked here.
class ArchiveDirectory {
  public:
    struct Bounds {
        std::uint64_t most_members = archive_bounds::kMostMembers;
        std::uint64_t largest_bytes = archive_bounds::kLargestDirectoryBytes;
    };
    enum class Verdict {
        kNoArchive,  // no end record, or none whose directory can be read
        kDamaged,    // too large, ambiguous, or members that overlap
        kSound,
    };

    // Reads and checks the directory. Each step asks the check whether to end; when it says
    // so, EndRequest is thrown.
    Verdict inspect(const ArchiveSource& source, const Bounds& bounds,
                    const ArchiveSource::StopCheck& stop);

    // Of the directory found sound: its entries, in its order. What is kept of each is the
    // little the check of the library's reading needs: the directory itself is let go before
    // the library reads it again.
    std::size_t memberCount() const { return name_marks_.size(); }
    // Whether a name the library gives for the entry agrees with the directory. A Unicode path
    // field stands in for the name, so such an entry agrees with any name.
    bool nameAgrees(std::size_t index, std::string_view name) const;

  private:
    struct Claim;
    struct Entry {
        std::uint64_t name_at = 0;  // in bytes_
        std::uint16_t name_bytes = 0;
        bool unicode_path = false;
        std::uint64_t header_offset = 0;
        std::uint64_t compressed_bytes = 0;
    };

    static std::optional<Claim> claimAt(const ArchiveSource& source,
                                        std::span<const std::uint8_t> tail,
                                        std::uint64_t tail_start, std::size_t at);
    bool read(const ArchiveSource& source, const Claim& claim, const Bounds& bounds,
              const ArchiveSource::StopCheck& stop);
    bool membersApart(const ArchiveSource& source, std::uint64_t directory_offset,
                      const ArchiveSource::StopCheck& stop) const;
    std::string_view nameOf(const Entry& entry) const;
    void keepNameMarks();

    std::vector<std::uint8_t> bytes_;  // the directory as it stands in the archive
    std::vector<Entry> entries_;
    bool too_many_ = false;
    // Per entry, a digest of its name as the library hands names over; kAnyName for an entry
    // whose name the library takes from a Unicode path field.
    std::vector<std::uint32_t> name_marks_;
};

}  // namespace zelk
