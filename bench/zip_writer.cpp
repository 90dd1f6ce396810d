/*
 * Builds each archive member in memory and appends it to the output stream front to back, never
 * seeking back. Byte records are put together low byte first, and zlib supplies the packed data
 * and the checksums. A running byte count gives each member its offset, and the remembered entries
 * are replayed as the central directory at the end. finish() therefore has to be the last call,
 * after all members are added, and it is also where a failed open or write shows up.
 */
#include "zip_writer.h"

#include <zlib.h>

#include <limits>
#include <stdexcept>

namespace zelk::bench {

namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kVersionNeeded = 20;
constexpr std::uint16_t kVersionNeededZip64 = 45;
constexpr std::uint16_t kMadeByUnix = 0x031E;
constexpr std::uint16_t kZip64Field = 0x0001;
constexpr std::uint16_t kZip64SizesBytes = 16;
constexpr std::uint16_t kDosTime = 0;
constexpr std::uint16_t kDosDate = (1 << 5) | 1;  // 1980-01-01
constexpr std::uint32_t kSizeInZip64Field = 0xFFFFFFFF;
constexpr int kRawDeflate = -15;  // window bits: no zlib header, as ZIP members hold it
constexpr int kMemoryLevel = 8;
constexpr std::uint64_t kMiB = 1 << 20;

// The limit itself counts as too large, because 0xFFFFFFFF in a 32-bit size field means that the
// real size is in the 64-bit extra field. 4294967294 still fits; 4294967295 does not.
bool needsZip64(std::uint64_t size_bytes) {
    return size_bytes >= kSizeInZip64Field;
}

class Bytes {
  public:
    // Shifting puts the low byte first on any host: 0x031E goes out as 1E 03.
    Bytes& u16(std::uint16_t value) {
        for (int shift = 0; shift < 16; shift += 8) {
            bytes_ += static_cast<char>((value >> shift) & 0xFF);
        }
        return *this;
    }
    Bytes& u32(std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes_ += static_cast<char>((value >> shift) & 0xFF);
        }
        return *this;
    }
    Bytes& u64(std::uint64_t value) {
        return u32(static_cast<std::uint32_t>(value)).u32(static_cast<std::uint32_t>(value >> 32));
    }
    Bytes& text(std::string_view value) {
        bytes_ += value;
        return *this;
    }
    const std::string& str() const { return bytes_; }

  private:
    std::string bytes_;
};

std::uint32_t sizeField(std::uint64_t size_bytes) {
    return needsZip64(size_bytes) ? kSizeInZip64Field : static_cast<std::uint32_t>(size_bytes);
}

// Deflates a whole buffer; with a full flush the data stops at a byte boundary and the next
// block refers to nothing before it; with Z_FINISH the stream ends.
std::string deflateBytes(std::string_view bytes, int flush) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kRawDeflate, kMemoryLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // deflate is called once, with no loop to drain it, so the buffer must take the whole result.
    // The 64 spare bytes leave room for what a flush adds at the end.
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, flush);
    // With Z_FINISH, Z_OK would only mean that output space ran out before the end; with a flush,
    // the stream stays open and Z_OK is the success.
    const bool done = flush == Z_FINISH ? result == Z_STREAM_END : result == Z_OK;
    out.resize(stream.total_out);
    // The result is not checked, since zlib reports a data error for a stream dropped before
    // Z_FINISH, as the full flush does. Freeing comes before the throw so that a failure leaks no
    // zlib state.
    deflateEnd(&stream);
    if (!done || stream.avail_in != 0) throw std::runtime_error("deflate failed");
    return out;
}

std::uint32_t crcOf(std::string_view bytes) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

}  // namespace

ZipWriter::ZipWriter(const std::string& path) : out_(path, std::ios::binary | std::ios::trunc) {}

// CRC and both sizes stand ahead of the data, so the entry must be complete before this call.
void ZipWriter::writeLocalHeader(const Entry& entry) {
    // One large size moves both into the extra field. For 4096 MiB of zeros only the unpacked size
    // passes the limit, yet both 32-bit fields hold the marker and the field takes 20 bytes: 4 for
    // id and length, 16 for the sizes.
    const bool zip64 = needsZip64(entry.size_bytes) || needsZip64(entry.compressed_bytes);
    Bytes header;
    header.u32(kLocalSignature)
        .u16(zip64 ? kVersionNeededZip64 : kVersionNeeded)
        .u16(0)
        .u16(entry.method)
        .u16(kDosTime)
        .u16(kDosDate)
        .u32(entry.crc)
        .u32(zip64 ? kSizeInZip64Field : sizeField(entry.compressed_bytes))
        .u32(zip64 ? kSizeInZip64Field : sizeField(entry.size_bytes))
        .u16(static_cast<std::uint16_t>(entry.name.size()))
        .u16(zip64 ? kZip64SizesBytes + 4 : 0)
        .text(entry.name);
    if (zip64) {
        // The unpacked size comes first here, the reverse of the 32-bit fields above.
        header.u16(kZip64Field)
            .u16(kZip64SizesBytes)
            .u64(entry.size_bytes)
            .u64(entry.compressed_bytes);
    }
    out_.write(header.str().data(), static_cast<std::streamsize>(header.str().size()));
    written_ += header.str().size();
}

void ZipWriter::add(Entry entry, std::string_view data) {
    // Taken before the header is written, because the directory must point at the header and not
    // at the data.
    entry.offset = written_;
    writeLocalHeader(entry);
    out_.write(data.data(), static_cast<std::streamsize>(data.size()));
    written_ += data.size();
    entries_.push_back(std::move(entry));
}

void ZipWriter::addStored(std::string_view name, std::string_view bytes) {
    add(Entry{std::string(name), kStored, crcOf(bytes), bytes.size(), bytes.size(), 0}, bytes);
}

void ZipWriter::addDeflated(std::string_view name, std::string_view bytes) {
    const std::string packed = deflateBytes(bytes, Z_FINISH);
    // The CRC covers the original bytes, not the packed ones.
    add(Entry{std::string(name), kDeflated, crcOf(bytes), packed.size(), bytes.size(), 0}, packed);
}

void ZipWriter::addZeros(std::string_view name, std::uint64_t size_bytes) {
    if (size_bytes % kMiB != 0) throw std::invalid_argument("zeros come in whole MiB");
    const std::string zeros(kMiB, '\0');
    const std::string chunk = deflateBytes(zeros, Z_FULL_FLUSH);
    const std::string last = deflateBytes({}, Z_FINISH);  // an empty final block
    const std::uint64_t chunks = size_bytes / kMiB;
    const auto chunk_crc = crcOf(zeros);
    uLong crc = crc32(0, Z_NULL, 0);
    for (std::uint64_t i = 0; i < chunks; ++i) {
        // Extends the checksum by one MiB without reading the zeros again. For 3 MiB this runs
        // three times; for a size of 0 it never runs, the CRC stays 0 and the member is just the
        // final block.
        crc = crc32_combine(crc, chunk_crc, static_cast<z_off_t>(kMiB));
    }

    // The packed size is worked out before anything is written, as the header needs it: 3 MiB
    // gives three chunks plus the final block.
    Entry entry{std::string(name),
                kDeflated,
                static_cast<std::uint32_t>(crc),
                chunks * chunk.size() + last.size(),
                size_bytes,
                written_};
    writeLocalHeader(entry);
    for (std::uint64_t i = 0; i < chunks; ++i) {
        out_.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    out_.write(last.data(), static_cast<std::streamsize>(last.size()));
    // Must equal the bytes written in the loop and after it, or all later offsets would be wrong.
    written_ += entry.compressed_bytes;
    entries_.push_back(std::move(entry));
}

bool ZipWriter::finish() {
    const std::uint64_t directory_offset = written_;
    for (const Entry& entry : entries_) {
        const bool zip64 = needsZip64(entry.size_bytes) || needsZip64(entry.compressed_bytes);
        Bytes header;
        header.u32(kCentralSignature)
            .u16(kMadeByUnix)
            .u16(zip64 ? kVersionNeededZip64 : kVersionNeeded)
            .u16(0)
            .u16(entry.method)
            .u16(kDosTime)
            .u16(kDosDate)
            .u32(entry.crc)
            .u32(zip64 ? kSizeInZip64Field : sizeField(entry.compressed_bytes))
            .u32(zip64 ? kSizeInZip64Field : sizeField(entry.size_bytes))
            .u16(static_cast<std::uint16_t>(entry.name.size()))
            .u16(zip64 ? kZip64SizesBytes + 4 : 0)
            .u16(0)  // comment
            .u16(0)  // disk
            .u16(0)  // internal attributes
            .u32(0)  // external attributes
            .u32(static_cast<std::uint32_t>(entry.offset))
            .text(entry.name);
        // Holds sizes only; the offset stays in its 32-bit field above.
        if (zip64) {
            header.u16(kZip64Field)
                .u16(kZip64SizesBytes)
                .u64(entry.size_bytes)
                .u64(entry.compressed_bytes);
        }
        out_.write(header.str().data(), static_cast<std::streamsize>(header.str().size()));
        written_ += header.str().size();
    }
    const std::uint64_t directory_bytes = written_ - directory_offset;
    // The end record has 16 bits for the count and 32 for the offset. The byte count only grows,
    // so once it passes, every member offset and the directory offset fit too.
    if (entries_.size() > std::numeric_limits<std::uint16_t>::max() ||
        written_ > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("beyond what this writer writes");
    }
    const auto count = static_cast<std::uint16_t>(entries_.size());
    Bytes end;
    end.u32(kEndSignature)
        .u16(0)
        .u16(0)
        .u16(count)
        .u16(count)
        .u32(static_cast<std::uint32_t>(directory_bytes))
        .u32(static_cast<std::uint32_t>(directory_offset))
        .u16(0);
    out_.write(end.str().data(), static_cast<std::streamsize>(end.str().size()));
    // Closing flushes what is still buffered, so the state is read afterwards; a failure from any
    // earlier write is still set in it.
    out_.close();
    return !out_.fail();
}

}  // namespace zelk::bench
