#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelk::testing {

// A ZIP archive written byte by byte, to make what no archiver makes: directory entries that
// point at another member's header or into its data, names that differ from their header's,
// counts that wrap round or claim far more than the directory holds, 64-bit end records.
// Members are stored (method 0), so their data is their bytes.
class RawZip {
  public:
    // A member's header and data; its number, to point entries at it.
    std::size_t addMember(const std::string& name, const std::string& data);
    // A directory entry of this name for the member: its header's offset, sizes and check sum.
    void addEntry(const std::string& name, std::size_t member);
    // The usual pair: a member and its own entry of the same name.
    void add(const std::string& name, const std::string& data);
    // An entry for the member whose compressed size is this much larger than its data, so
    // that it reaches into whatever follows.
    void addOverlongEntry(const std::string& name, std::size_t member, std::uint32_t extra_bytes);

    struct End {
        bool zip64 = false;  // a 64-bit end record and its locator before the classic one
        // The count the end record claims; by default the entries written. The classic
        // record keeps it modulo 65536, as its 16-bit field does.
        std::optional<std::uint64_t> claimed_entries;
    };
    std::string bytes(const End& end) const;
    std::string bytes() const;
    // Writes the archive; false when it could not be written.
    bool write(const std::string& path, const End& end) const;
    bool write(const std::string& path) const;

  private:
    struct Member {
        std::uint64_t offset = 0;
        std::uint32_t crc = 0;
        std::uint32_t size = 0;
    };
    struct Entry {
        std::string name;
        std::size_t member = 0;
        std::uint32_t extra_bytes = 0;
    };

    std::string data_;  // the members, one after another
    std::vector<Member> members_;
    std::vector<Entry> entries_;
};

}  // namespace zelk::testing
