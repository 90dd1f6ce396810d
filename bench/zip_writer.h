#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::bench {

// Writes a ZIP archive for the benchmarks, member by member, straight to its file: stored
// and deflated members, and members of zeros far larger than the archive (up to any size;
// sizes of 4 GiB and more get the 64-bit size fields). Offsets stay below 4 GiB.
class ZipWriter {
  public:
    explicit ZipWriter(const std::string& path);
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void addStored(std::string_view name, std::string_view bytes);
    void addDeflated(std::string_view name, std::string_view bytes);
    // A deflated member of this many zero bytes, a whole number of MiB. One MiB of zeros is
    // deflated once, ended at a byte with a full flush so that it refers to nothing before
    // it, and written again and again: the archive is about a thousandth of the member.
    void addZeros(std::string_view name, std::uint64_t size_bytes);
    // Writes the directory; true when every byte reached the file.
    bool finish();

  private:
    struct Entry {
        std::string name;
        std::uint16_t method = 0;
        std::uint32_t crc = 0;
        std::uint64_t compressed_bytes = 0;
        std::uint64_t size_bytes = 0;
        std::uint64_t offset = 0;
    };

    void writeLocalHeader(const Entry& entry);
    void add(Entry entry, std::string_view data);

    std::ofstream out_;
    std::uint64_t written_ = 0;
    std::vector<Entry> entries_;
};

}  // namespace zelk::bench
