#include "platform/zip/archive_directory.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>

#include "core/errors/fatal_error.h"

namespace zelk {

namespace {

constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr std::uint32_t kZip64EndSignature = 0x06064B50;
constexpr std::uint32_t kEntrySignature = 0x02014B50;
constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::size_t kSignatureBytes = 4;
constexpr std::size_t kEndBytes = 22;
constexpr std::size_t kZip64LocatorBytes = 20;
constexpr std::size_t kZip64EndBytes = 56;
constexpr std::size_t kEntryBytes = 46;
constexpr std::size_t kLocalBytes = 30;
constexpr std::size_t kExtraHeaderBytes = 4;
constexpr std::size_t kLongestComment = 65535;
// The library looks for end records in the file's last bytes: room for the longest comment,
// the record, and the 64-bit locator before it.
constexpr std::size_t kTailBytes = kLongestComment + kEndBytes + kZip64LocatorBytes;
// Where a size or offset of the record is in the 64-bit extra field instead.
constexpr std::uint32_t kIn64BitField = 0xFFFFFFFF;
constexpr std::uint16_t kDiskIn64BitField = 0xFFFF;
constexpr std::size_t kWideBytes = 8;      // a size or offset in the 64-bit field
constexpr std::size_t kWideDiskBytes = 4;  // the disk number there
constexpr std::uint16_t kZip64Field = 0x0001;
constexpr std::uint16_t kUnicodePathField = 0x7075;
// The classic end record's count wraps round: its directory may hold the count plus any
// multiple of this, and the library reads on while entries follow.
constexpr std::uint64_t kCountWrap = 65536;
// Directories read in full for end records whose directory turns out unreadable: a file's end
// may hold thousands of records, and each may point at megabytes.
constexpr int kMostDirectoryReads = 4;
constexpr std::size_t kHeaderWindowBytes = 64 * 1024;

// Fields of the end records, the directory's entries and the members' own headers.
constexpr std::size_t kEndCountAt = 10, kEndSizeAt = 12, kEndOffsetAt = 16;
constexpr std::size_t kLocatorRecordAt = 8;
constexpr std::size_t kZip64CountAt = 32, kZip64SizeAt = 40, kZip64OffsetAt = 48;
constexpr std::size_t kEntryCompressedAt = 20, kEntrySizeAt = 24, kEntryNameLengthAt = 28;
constexpr std::size_t kEntryExtraLengthAt = 30, kEntryCommentLengthAt = 32;
constexpr std::size_t kEntryDiskAt = 34, kEntryOffsetAt = 42;
constexpr std::size_t kLocalNameLengthAt = 26, kLocalExtraLengthAt = 28;

std::uint16_t u16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}
std::uint32_t u32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(u16(at)) | static_cast<std::uint32_t>(u16(at + 2)) << 16;
}
std::uint64_t u64(const std::uint8_t* at) {
    return static_cast<std::uint64_t>(u32(at)) | static_cast<std::uint64_t>(u32(at + 4)) << 32;
}

// A digest of a name (FNV-1a): the names the library read again are compared with those
// checked by it, four bytes an entry rather than the directory kept whole.
constexpr std::uint32_t kNameMarkStart = 2166136261u;
constexpr std::uint32_t kNameMarkPrime = 16777619u;
constexpr std::uint32_t kAnyName = 0;

std::uint32_t nameMark(std::string_view name) {
    std::uint32_t mark = kNameMarkStart;
    for (const char c : name) mark = (mark ^ static_cast<std::uint8_t>(c)) * kNameMarkPrime;
    return mark == kAnyName ? 1 : mark;
}

void pollStop(const ArchiveSource::StopCheck& stop) {
    if (stop && stop()) throw EndRequest();
}

// a + b, or nothing when it passes the largest offset.
std::optional<std::uint64_t> sum(std::uint64_t a, std::uint64_t b) {
    if (a > std::numeric_limits<std::uint64_t>::max() - b) return std::nullopt;
    return a + b;
}

// The members' own headers, read through a window of the file that moves forward with them:
// packed one after another, many headers lie in one read.
class HeaderWindow {
  public:
    explicit HeaderWindow(const ArchiveSource& source) : source_(source) {}

    // The bytes at the offset, valid until the next call; nullptr past the end or on a failure.
    const std::uint8_t* at(std::uint64_t offset, std::size_t length) {
        if (offset >= start_ && offset - start_ <= bytes_.size() &&
            length <= bytes_.size() - (offset - start_)) {
            return bytes_.data() + (offset - start_);
        }
        if (offset > source_.sizeBytes() || length > source_.sizeBytes() - offset) return nullptr;
        const std::uint64_t left = source_.sizeBytes() - offset;
        bytes_.resize(static_cast<std::size_t>(
            std::min<std::uint64_t>(left, std::max(length, kHeaderWindowBytes))));
        start_ = offset;
        if (!source_.readAt(offset, bytes_)) {
            bytes_.clear();
            return nullptr;
        }
        return bytes_.data();
    }

  private:
    const ArchiveSource& source_;
    std::vector<std::uint8_t> bytes_;
    std::uint64_t start_ = 0;
};

}  // namespace

// What an end record says of its directory.
struct ArchiveDirectory::Claim {
    std::uint64_t entries = 0;
    std::uint64_t bytes = 0;
    std::uint64_t offset = 0;
    bool zip64 = false;

    bool operator==(const Claim&) const = default;
};

// The claim of the end record at this place of the tail, as the library reads it: the 64-bit
// record's when its locator stands right before; nothing when the library could not take it.
std::optional<ArchiveDirectory::Claim> ArchiveDirectory::claimAt(const ArchiveSource& source,
                                                                 std::span<const std::uint8_t> tail,
                                                                 std::uint64_t tail_start,
                                                                 std::size_t at) {
    const std::uint8_t* end = tail.data() + at;
    Claim claim{u16(end + kEndCountAt), u32(end + kEndSizeAt), u32(end + kEndOffsetAt), false};
    if (at >= kZip64LocatorBytes && u32(end - kZip64LocatorBytes) == kZip64LocatorSignature) {
        std::uint8_t record[kZip64EndBytes];
        const std::uint64_t record_at = u64(end - kZip64LocatorBytes + kLocatorRecordAt);
        if (!source.readAt(record_at, record) || u32(record) != kZip64EndSignature) {
            return std::nullopt;
        }
        claim = {u64(record + kZip64CountAt), u64(record + kZip64SizeAt),
                 u64(record + kZip64OffsetAt), true};
    }
    // The library takes no directory that runs on past its end record.
    const std::optional<std::uint64_t> directory_end = sum(claim.offset, claim.bytes);
    if (!directory_end || *directory_end > tail_start + at) return std::nullopt;
    return claim;
}

ArchiveDirectory::Verdict ArchiveDirectory::inspect(const ArchiveSource& source,
                                                    const Bounds& bounds,
                                                    const ArchiveSource::StopCheck& stop) {
    bytes_.clear();
    entries_.clear();
    name_marks_.clear();
    too_many_ = false;
    if (source.sizeBytes() < kEndBytes) return Verdict::kNoArchive;
    std::vector<std::uint8_t> tail(
        static_cast<std::size_t>(std::min<std::uint64_t>(source.sizeBytes(), kTailBytes)));
    const std::uint64_t tail_start = source.sizeBytes() - tail.size();
    if (!source.readAt(tail_start, tail)) return Verdict::kNoArchive;

    std::vector<Claim> tried;
    int directory_reads = 0;
    std::optional<std::uint64_t> found_at;
    for (std::size_t at = 0; at + kEndBytes <= tail.size(); ++at) {
        if (u32(tail.data() + at) != kEndSignature) continue;
        pollStop(stop);
        const std::optional<Claim> claim = claimAt(source, tail, tail_start, at);
        if (!claim || std::find(tried.begin(), tried.end(), *claim) != tried.end()) continue;
        tried.push_back(*claim);
        if (claim->entries > bounds.most_members || claim->bytes > bounds.largest_bytes) {
            return Verdict::kDamaged;
        }
        // A directory that does not start with an entry is soon told, without reading it.
        std::uint8_t first[kSignatureBytes];
        if (claim->bytes != 0 &&
            (!source.readAt(claim->offset, first) || u32(first) != kEntrySignature)) {
            continue;
        }
        if (++directory_reads > kMostDirectoryReads) return Verdict::kDamaged;
        ArchiveDirectory candidate;
        if (!candidate.read(source, *claim, bounds, stop)) {
            if (candidate.too_many_) return Verdict::kDamaged;
            continue;
        }
        // Two directories: which one the library takes, its checks decide, not this one.
        if (found_at) return Verdict::kDamaged;
        found_at = claim->offset;
        bytes_ = std::move(candidate.bytes_);
        entries_ = std::move(candidate.entries_);
    }
    if (!found_at) return Verdict::kNoArchive;
    if (!membersApart(source, *found_at, stop)) return Verdict::kDamaged;
    keepNameMarks();
    return Verdict::kSound;
}

// Reads the entries as the library does: each must be whole and the directory must end with
// the last, which is the claimed count, or for the classic record the count plus a multiple of
// its wrap.
bool ArchiveDirectory::read(const ArchiveSource& source, const Claim& claim, const Bounds& bounds,
                            const ArchiveSource::StopCheck& stop) {
    bytes_.resize(static_cast<std::size_t>(claim.bytes));
    if (!source.readAt(claim.offset, bytes_)) return false;
    entries_.reserve(bytes_.size() / kEntryBytes);
    const auto countReached = [&claim](std::uint64_t count) {
        return count >= claim.entries && (count - claim.entries) % kCountWrap == 0;
    };
    std::size_t at = 0;
    while (at < bytes_.size()) {
        const std::size_t left = bytes_.size() - at;
        if (countReached(entries_.size()) && (claim.zip64 || left < kEntryBytes)) break;
        if (entries_.size() >= bounds.most_members) {
            too_many_ = true;
            return false;
        }
        pollStop(stop);
        const std::uint8_t* fields = bytes_.data() + at;
        if (left < kEntryBytes || u32(fields) != kEntrySignature) return false;
        const std::uint16_t name_bytes = u16(fields + kEntryNameLengthAt);
        const std::uint16_t extra_bytes = u16(fields + kEntryExtraLengthAt);
        const std::size_t entry_bytes =
            kEntryBytes + name_bytes + extra_bytes + u16(fields + kEntryCommentLengthAt);
        if (entry_bytes > left) return false;

        Entry entry{at + kEntryBytes, name_bytes, false, u32(fields + kEntryOffsetAt),
                    u32(fields + kEntryCompressedAt)};
        const std::uint8_t* extra = fields + kEntryBytes + name_bytes;
        const std::uint8_t* zip64 = nullptr;
        std::size_t zip64_bytes = 0;
        for (std::size_t field = 0; field + kExtraHeaderBytes <= extra_bytes;) {
            const std::uint16_t id = u16(extra + field);
            const std::uint16_t length = u16(extra + field + kExtraHeaderBytes / 2);
            if (field + kExtraHeaderBytes + length > extra_bytes) break;
            if (id == kZip64Field && zip64 == nullptr) {
                zip64 = extra + field + kExtraHeaderBytes;
                zip64_bytes = length;
            }
            if (id == kUnicodePathField) entry.unicode_path = true;
            field += kExtraHeaderBytes + length;
        }
        const bool size_elsewhere = u32(fields + kEntrySizeAt) == kIn64BitField;
        const bool compressed_elsewhere = entry.compressed_bytes == kIn64BitField;
        const bool offset_elsewhere = entry.header_offset == kIn64BitField;
        if (size_elsewhere || compressed_elsewhere || offset_elsewhere) {
            // The 64-bit field holds exactly those that are not in the entry, in this order.
            const std::size_t needed =
                kWideBytes * (static_cast<std::size_t>(size_elsewhere) +
                              static_cast<std::size_t>(compressed_elsewhere) +
                              static_cast<std::size_t>(offset_elsewhere)) +
                (u16(fields + kEntryDiskAt) == kDiskIn64BitField ? kWideDiskBytes : 0);
            if (zip64 == nullptr || zip64_bytes < needed) return false;
            std::size_t next = size_elsewhere ? kWideBytes : 0;
            if (compressed_elsewhere) {
                entry.compressed_bytes = u64(zip64 + next);
                next += kWideBytes;
            }
            if (offset_elsewhere) entry.header_offset = u64(zip64 + next);
        }
        entries_.push_back(entry);
        at += entry_bytes;
    }
    return at == bytes_.size() &&
           (claim.zip64 ? entries_.size() == claim.entries : countReached(entries_.size()));
}

// In the order of their headers, each member (header, name, extra field, data) must end before
// the next begins, and the last before the directory; each header must name its own entry.
bool ArchiveDirectory::membersApart(const ArchiveSource& source, std::uint64_t directory_offset,
                                    const ArchiveSource::StopCheck& stop) const {
    std::vector<std::uint32_t> order(entries_.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
        return entries_[a].header_offset < entries_[b].header_offset;
    });
    HeaderWindow window(source);
    std::uint64_t reached = 0;
    for (const std::uint32_t index : order) {
        pollStop(stop);
        const Entry& entry = entries_[index];
        if (entry.header_offset < reached) return false;
        std::optional<std::uint64_t> end = sum(entry.header_offset, 1);
        const std::uint8_t* header = window.at(entry.header_offset, kLocalBytes);
        // No header there: the member's own read reports it, as any fault of a member.
        if (header != nullptr && u32(header) == kLocalSignature) {
            const std::uint16_t name_bytes = u16(header + kLocalNameLengthAt);
            const std::uint16_t extra_bytes = u16(header + kLocalExtraLengthAt);
            const std::uint8_t* name = window.at(entry.header_offset + kLocalBytes, name_bytes);
            if (name == nullptr || name_bytes != entry.name_bytes ||
                std::memcmp(name, bytes_.data() + entry.name_at, name_bytes) != 0) {
                return false;
            }
            end = sum(entry.header_offset, kLocalBytes + name_bytes + extra_bytes);
            if (end) end = sum(*end, entry.compressed_bytes);
        }
        if (!end) return false;
        reached = *end;
    }
    return reached <= directory_offset;
}

std::string_view ArchiveDirectory::nameOf(const Entry& entry) const {
    return {reinterpret_cast<const char*>(bytes_.data() + entry.name_at), entry.name_bytes};
}

void ArchiveDirectory::keepNameMarks() {
    name_marks_.resize(entries_.size());
    for (std::size_t index = 0; index < entries_.size(); ++index) {
        const Entry& entry = entries_[index];
        // The library hands names over as C strings, which end at a NUL.
        std::string_view name = nameOf(entry);
        name = name.substr(0, name.find('\0'));
        name_marks_[index] = entry.unicode_path ? kAnyName : nameMark(name);
    }
    std::vector<std::uint8_t>().swap(bytes_);
    std::vector<Entry>().swap(entries_);
}

bool ArchiveDirectory::nameAgrees(std::size_t index, std::string_view name) const {
    if (index >= name_marks_.size()) return false;
    return name_marks_[index] == kAnyName || name_marks_[index] == nameMark(name);
}

}  // namespace zelk
