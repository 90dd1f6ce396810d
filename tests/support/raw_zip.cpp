/*
 * Builds a ZIP archive in memory from two lists that need not agree. Adding a member appends its
 * header and data to one string at once and records its offset, check sum and size; adding an
 * entry only notes a name and a member's number. The directory and end records are made afresh
 * each time the bytes are asked for, so building may go on afterwards. Nothing is written to disk
 * until write() is called.
 */
#include "support/raw_zip.h"

#include <zlib.h>

#include <fstream>

namespace zelk::testing {

namespace {

// Signatures go out low byte first, so this one becomes the bytes 50 4B 03 04, which begin with
// "PK".
constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::uint32_t kEntrySignature = 0x02014B50;
constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kZip64EndSignature = 0x06064B50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr std::uint16_t kVersion = 20;
constexpr std::uint16_t kVersionZip64 = 45;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDosTime = 0;
// The day sits in the low five bits, the month above it, and the year counts from 1980: (1 << 5) |
// 1 is 33.
constexpr std::uint16_t kDosDate = (1 << 5) | 1;    // 1980-01-01
// Two 16-bit versions, two 32-bit disk numbers and four 64-bit values: 4 + 8 + 32 = 44. A change
// to the fields written in bytes() must change this too.
constexpr std::uint64_t kZip64EndRecordBytes = 44;  // after its signature and this size field
// A field of all ones tells the reader to take the real value from the 64-bit record.
constexpr std::uint16_t kCountIn64BitRecord = 0xFFFF;
constexpr std::uint32_t kIn64BitRecord = 0xFFFFFFFF;

// Appends numbers and text to a string it only refers to, so the string must outlive it. Each call
// returns the object, so a record reads as a chain of its fields in order.
class Bytes {
  public:
    explicit Bytes(std::string& out) : out_(out) {}
    Bytes& u16(std::uint64_t value) { return little(value, 2); }
    Bytes& u32(std::uint64_t value) { return little(value, 4); }
    Bytes& u64(std::uint64_t value) { return little(value, 8); }
    Bytes& text(const std::string& value) {
        out_ += value;
        return *this;
    }

  private:
    // Shifting makes the byte order the same on every host. Higher bytes are dropped without an
    // error: 65537 written as two bytes gives 01 00, which is 1.
    Bytes& little(std::uint64_t value, int bytes) {
        for (int byte = 0; byte < bytes; ++byte)
            out_ += static_cast<char>((value >> (8 * byte)) & 0xFF);
        return *this;
    }
    std::string& out_;
};

}  // namespace

std::size_t RawZip::addMember(const std::string& name, const std::string& data) {
    Member member;
    // Taken before anything is appended, so it points at the member's header and not at its data.
    member.offset = data_.size();
    member.crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    member.size = static_cast<std::uint32_t>(data.size());
    // The size is written twice, as compressed and uncompressed size, because stored data is the
    // same length in both.
    Bytes(data_)
        .u32(kLocalSignature)
        .u16(kVersion)
        .u16(0)
        .u16(kStored)
        .u16(kDosTime)
        .u16(kDosDate)
        .u32(member.crc)
        .u32(member.size)
        .u32(member.size)
        .u16(name.size())
        .u16(0)
        .text(name)
        .text(data);
    members_.push_back(member);
    return members_.size() - 1;
}

void RawZip::addEntry(const std::string& name, std::size_t member) {
    // The member's number is not checked until bytes() looks it up.
    entries_.push_back({name, member, 0});
}

void RawZip::add(const std::string& name, const std::string& data) {
    addEntry(name, addMember(name, data));
}

void RawZip::addOverlongEntry(const std::string& name, std::size_t member,
                              std::uint32_t extra_bytes) {
    // For 10 bytes of data and 5 extra, the directory gives a compressed size of 15 and an
    // uncompressed size of 10; the member's own header still says 10.
    entries_.push_back({name, member, extra_bytes});
}

std::string RawZip::bytes(const End& end) const {
    std::string out = data_;
    // The directory starts straight after the last member.
    const std::uint64_t directory_offset = out.size();
    for (const Entry& entry : entries_) {
        // A number that addMember never returned makes at() throw std::out_of_range.
        const Member& member = members_.at(entry.member);
        Bytes(out)
            .u32(kEntrySignature)
            .u16(kVersion)
            .u16(kVersion)
            .u16(0)
            .u16(kStored)
            .u16(kDosTime)
            .u16(kDosDate)
            .u32(member.crc)
            .u32(member.size + entry.extra_bytes)
            .u32(member.size)
            .u16(entry.name.size())
            .u16(0)
            .u16(0)
            .u16(0)
            .u16(0)
            .u32(0)
            .u32(member.offset)
            .text(entry.name);
    }
    const std::uint64_t directory_bytes = out.size() - directory_offset;
    // Only the count can be claimed falsely; the directory's size and offset are the real ones.
    const std::uint64_t count = end.claimed_entries.value_or(entries_.size());
    if (end.zip64) {
        // Noted before the record is written, because the locator that follows it must give its
        // offset.
        const std::uint64_t record_offset = out.size();
        Bytes(out)
            .u32(kZip64EndSignature)
            .u64(kZip64EndRecordBytes)
            .u16(kVersionZip64)
            .u16(kVersionZip64)
            .u32(0)
            .u32(0)
            .u64(count)
            .u64(count)
            .u64(directory_bytes)
            .u64(directory_offset)
            .u32(kZip64LocatorSignature)
            .u32(0)
            .u64(record_offset)
            .u32(1);
    }
    // Without the 64-bit record the count itself goes into 16 bits, so a claim of 65536 is written
    // as 0.
    Bytes(out)
        .u32(kEndSignature)
        .u16(0)
        .u16(0)
        .u16(end.zip64 ? kCountIn64BitRecord : count)
        .u16(end.zip64 ? kCountIn64BitRecord : count)
        .u32(end.zip64 ? kIn64BitRecord : directory_bytes)
        .u32(end.zip64 ? kIn64BitRecord : directory_offset)
        .u16(0);
    return out;
}

std::string RawZip::bytes() const {
    return bytes(End{});
}

bool RawZip::write(const std::string& path) const {
    return write(path, End{});
}

bool RawZip::write(const std::string& path, const End& end) const {
    const std::string archive = bytes(end);
    std::ofstream out(path, std::ios::binary);
    out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
    return out.good();
}

}  // namespace zelk::testing
