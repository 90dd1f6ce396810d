/*
 * Opens archives from files and from memory and checks the three layers a reader passes through:
 * the flat member list of the directory, the folder tree built from the member paths, and the
 * stream that unpacks one member. An open that fails gives a null pointer, so the tests assert on
 * the archive before they use it. A lookup by folder and name gives an entry, and openEntry turns
 * that entry into a stream that can also seek.
 */
#include "platform/zip/zip_archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/errors/error_number.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "zip_fixtures.h"

namespace zelk {
namespace {

using testing::ZipFixtures;

// Method numbers of the ZIP format as a directory record holds them. The archive reports them
// unchanged, even for kLzma, which it lists but cannot unpack.
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kBzip2 = 12;
constexpr std::uint16_t kLzma = 14;

// Gives null when the file is no intact archive, so a caller must check the result before using
// it.
std::unique_ptr<ZipArchive> openFixture(std::string_view name) {
    return ZipArchive::openFile(ZipFixtures::get() / name);
}

struct MemberCase {
    std::string raw_name;
    bool utf8;
    EntryKind kind;
    std::uint16_t method;
    // Kept apart from method because a member that cannot be unpacked is still listed; LZMA.TXT is
    // the one such row below.
    bool readable_method;
};

TEST(ZipArchive, ListsEveryMemberAsTheDirectoryHasIt) {
    const auto archive = openFixture("magazine.zip");
    ASSERT_NE(archive, nullptr);
    // In directory order; the bytes of each name as stored, code page 437 or UTF-8.
    const std::vector<MemberCase> expected = {
        {"VIEW.DAT", false, EntryKind::kRegularFile, kStored, true},
        {"art1.txt", false, EntryKind::kRegularFile, kDeflated, true},
        {"Sub/Deep/Art2.txt", false, EntryKind::kRegularFile, kDeflated, true},
        {"DOCS/", false, EntryKind::kFolder, kStored, true},
        {"DOCS/README.TXT", false, EntryKind::kRegularFile, kStored, true},
        {"F\xC3\xBCr/Gr\xC3\xBC\xC3\x9F"
         "e.txt",
         true, EntryKind::kRegularFile, kStored, true},
        {"M\x9ALLER.TXT", false, EntryKind::kRegularFile, kStored, true},
        {"\xC3\x84RGER.TXT", false, EntryKind::kRegularFile, kStored,
         true},  // UTF-8 bytes, no flag
        {"../X.TXT", false, EntryKind::kRegularFile, kStored, true},
        {"/ABS/ROOTED.TXT", false, EntryKind::kRegularFile, kStored, true},
        {"A/../B.TXT", false, EntryKind::kRegularFile, kStored, true},
        {"X.TXT", false, EntryKind::kRegularFile, kStored, true},
        {"INNER.ZIP", false, EntryKind::kRegularFile, kStored, true},
        {"BZIP2.TXT", false, EntryKind::kRegularFile, kBzip2, true},
        {"LZMA.TXT", false, EntryKind::kRegularFile, kLzma, false},
        {"EMPTY.TXT", false, EntryKind::kRegularFile, kStored, true},
        {".HIDDEN.TXT", false, EntryKind::kRegularFile, kStored, true},
        {"BIG.TXT", false, EntryKind::kRegularFile, kDeflated, true},
        {"BIGSTORE.TXT", false, EntryKind::kRegularFile, kStored, true},
    };
    // Stops the test on a wrong count, since the loop takes its indexes from the expected list and
    // would ask a shorter archive for members it does not have.
    ASSERT_EQ(archive->memberCount(), expected.size());
    for (std::uint64_t index = 0; index < expected.size(); ++index) {
        const MemberCase& want = expected[index];
        SCOPED_TRACE(want.raw_name);
        const ArchiveMember member = archive->member(index);
        EXPECT_EQ(member.raw_name, want.raw_name);
        EXPECT_EQ(member.utf8, want.utf8);
        EXPECT_EQ(member.kind, want.kind);
        EXPECT_EQ(member.method, want.method);
        EXPECT_EQ(member.readable_method, want.readable_method);
        EXPECT_FALSE(member.encrypted);
    }
    // The size is that of the unpacked text: member 1 is art1.txt, which is deflated, and its two
    // lines take 9 + 2 + 11 + 2 = 24 bytes.
    EXPECT_EQ(archive->member(1).size_bytes, std::string("Editorial\r\nSecond line\r\n").size());

    // Encryption is a mark on each member, not on the archive: the archive opens, and only the
    // first of its two members carries it.
    const auto encrypted = openFixture("encrypted.zip");
    ASSERT_NE(encrypted, nullptr);
    ASSERT_EQ(encrypted->memberCount(), 2u);
    EXPECT_EQ(encrypted->member(0).raw_name, "SECRET.TXT");
    EXPECT_TRUE(encrypted->member(0).encrypted);
    EXPECT_FALSE(encrypted->member(1).encrypted);
}

// A folder's entries as "name kind utf8" lines, to compare at a glance.
std::string described(const std::vector<ArchiveEntry>& entries) {
    std::string text;
    for (const ArchiveEntry& entry : entries) {
        // Entries stay in the order they came in, so comparing the text also checks the sorting.
        text += std::string(entry.name) + (entry.kind == EntryKind::kFolder ? " folder" : " file") +
                (entry.utf8 ? " utf8" : "") + "\n";
    }
    return text;
}

TEST(ZipArchive, FoldersAreImpliedByMemberPathsAndNoneLeadsOutside) {
    const auto archive = openFixture("magazine.zip");
    ASSERT_NE(archive, nullptr);
    struct FolderCase {
        std::string path;
        std::string entries;
    };
    // Entries come in byte order with the case they were stored in: capitals sort before small
    // letters, so Sub stands before VIEW.DAT but art1.txt after X.TXT, and a name that starts with
    // byte C3 comes last.
    const std::vector<FolderCase> cases = {
        // ../X.TXT lands beside X.TXT at the top and is the one found there; A/../B.TXT is
        // B.TXT; /ABS/ROOTED.TXT is in ABS.
        {"",
         ".HIDDEN.TXT file\nABS folder\nB.TXT file\nBIG.TXT file\nBIGSTORE.TXT file\n"
         "BZIP2.TXT file\nDOCS folder\nEMPTY.TXT file\nF\xC3\xBCr folder utf8\nINNER.ZIP file\n"
         "LZMA.TXT file\nM\x9ALLER.TXT file\nSub folder\nVIEW.DAT file\nX.TXT file\n"
         "art1.txt file\n\xC3\x84RGER.TXT file\n"},
        {"Sub", "Deep folder\n"},
        {"Sub/Deep", "Art2.txt file\n"},
        {"Sub\\Deep\\", "Art2.txt file\n"},
        {"DOCS", "README.TXT file\n"},
        {"F\xC3\xBCr",
         "Gr\xC3\xBC\xC3\x9F"
         "e.txt file utf8\n"},
        {"ABS", "ROOTED.TXT file\n"},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.path);
        const auto folder = archive->folderAt(c.path);
        ASSERT_TRUE(folder.has_value());
        EXPECT_EQ(described(archive->entries(*folder)), c.entries);
    }
    // A file is no folder, an archive inside one included; names compare byte for byte here.
    for (const char* path : {"INNER.ZIP", "VIEW.DAT", "sub", "A", "..", "NOPE"}) {
        SCOPED_TRACE(path);
        // "sub" fails because the folder is stored as Sub. "A" fails because A/../B.TXT drops its
        // A again, which leaves no member inside such a folder.
        EXPECT_FALSE(archive->folderAt(path).has_value());
    }
}

TEST(ZipArchive, AnythingButAnIntactArchiveInARegularFileIsNoArchive) {
    const ZipFixtures& fixtures = ZipFixtures::get();
    for (const char* name : {"broken-entry.zip", "truncated.zip", "shifted-directory.zip",
                             "not-an-archive.zip", "empty.zip", "missing.zip", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ZipArchive::openFile(fixtures / name), nullptr);  // "" is the folder itself
    }
    const testing::TempFolder folder;
    folder.makeFifo("pipe.zip");  // opened without blocking, then turned away
    EXPECT_EQ(ZipArchive::openFile(folder / "pipe.zip"), nullptr);
    // A device opens like a file but is not a regular one, so it has to be refused by its type.
    EXPECT_EQ(ZipArchive::openFile(std::string("/dev/null")), nullptr);
    // A C path ends at its first NUL and would name magazine.zip, which does open; the name has to
    // be refused as a whole.
    EXPECT_EQ(ZipArchive::openFile(std::string(fixtures / "magazine.zip") + '\0' + "x"), nullptr);
}

TEST(ZipArchive, AnArchiveIsKnownByItsEndRecordWhereverItsCommentLeavesIt) {
    const ZipFixtures& fixtures = ZipFixtures::get();
    // A ZIP comment follows the end record and can be up to 65,535 bytes long, so the record has
    // no fixed distance from the end of the file and must be searched for.
    const auto commented = ZipArchive::openFile(fixtures / "longest-comment.zip");
    ASSERT_NE(commented, nullptr);
    EXPECT_EQ(commented->memberCount(), 1u);
    const auto bare = ZipArchive::openFile(fixtures / "no-members.zip");
    ASSERT_NE(bare, nullptr);
    // An archive without members still has its end record and opens with a count of 0, while
    // empty.zip above gives null.
    EXPECT_EQ(bare->memberCount(), 0u);
}

TEST(ZipArchive, AnArchiveInMemoryIsTheSameArchive) {
    const std::string data = testing::fileBytes(ZipFixtures::get() / "magazine.zip");
    const std::vector<std::uint8_t> bytes(data.begin(), data.end());
    const auto archive = ZipArchive::openBytes(bytes);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->memberCount(), 19u);
    // The kind is part of the lookup because member paths can give a file and a folder the same
    // name.
    const auto file = archive->child(ZipArchive::kTop, "VIEW.DAT", EntryKind::kRegularFile);
    ASSERT_TRUE(file.has_value());
    std::unique_ptr<MemberStream> stream;
    ASSERT_EQ(archive->openEntry(*file, stream), 0);
    // Two bytes cut the catalogue's first line "2\r\n" inside its line end, which shows that the
    // stream hands out raw bytes and fills no more than the buffer it is given.
    std::uint8_t first[2] = {};
    std::size_t got = 0;
    EXPECT_EQ(stream->read(first, got), 0);
    EXPECT_EQ(std::string(first, first + got), "2\r");

    // The first 100 bytes lack the end record, and with it the way to the directory.
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + 100);
    EXPECT_EQ(ZipArchive::openBytes(cut), nullptr);
}

// Makes a single read of up to count bytes and cuts the string to what arrived, so a result
// shorter than count means the end of the member. A read error is recorded, but the calling test
// goes on.
std::string readFrom(MemberStream& stream, std::size_t count) {
    std::string bytes(count, '\0');
    std::size_t got = 0;
    EXPECT_EQ(stream.read({reinterpret_cast<std::uint8_t*>(bytes.data()), count}, got), 0);
    bytes.resize(got);
    return bytes;
}

TEST(MemberStream, GoingBackReadsTheMemberAgainFromItsStart) {
    const auto archive = openFixture("magazine.zip");
    ASSERT_NE(archive, nullptr);
    for (const char* name : {"BIG.TXT", "BIGSTORE.TXT"}) {  // deflated, stored
        SCOPED_TRACE(name);
        const auto file = archive->child(ZipArchive::kTop, name, EntryKind::kRegularFile);
        ASSERT_TRUE(file.has_value());
        std::unique_ptr<MemberStream> stream;
        ASSERT_EQ(archive->openEntry(*file, stream), 0);
        const std::string whole = readFrom(*stream, 2 * 1024 * 1024);
        // The member must be longer than two buffers, or the steps back to an early position could
        // be served from the buffer and the count of opens would prove nothing.
        ASSERT_GT(whole.size(), 2 * MemberStream::kBufferBytes);

        // Forward past the buffer, back inside it, back before it, forward again, and past
        // the end, where a read gives nothing.
        const std::uint64_t far = whole.size() - 100;
        // The whole read left the stream at the end, so the first stop is already a step back.
        // Each stop is followed by a read of 40 bytes: after the one at far the stream stands at
        // far + 40, and far - 10 is only 50 bytes behind it.
        const std::uint64_t stops[] = {
            MemberStream::kBufferBytes * 2 + 5, far, far - 10, 7, far + 50, whole.size() + 1000};
        for (const std::uint64_t stop : stops) {
            SCOPED_TRACE(stop);
            ASSERT_EQ(stream->seekTo(stop), 0);
            // A seek past the end succeeds and stops at the end. There substr gets a start equal
            // to the size, which is allowed and gives the empty string that the read must match.
            const std::uint64_t at = std::min<std::uint64_t>(stop, whole.size());
            EXPECT_EQ(stream->position(), at);
            EXPECT_EQ(readFrom(*stream, 40), whole.substr(at, 40));
        }
        // Read once whole, then again after each of the two steps back before the buffer.
        EXPECT_EQ(stream->opens(), 3);
    }
}

}  // namespace
}  // namespace zelk
