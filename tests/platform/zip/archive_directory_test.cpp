// Archives whose directory would make the archive library take memory and time without bound,
// or read one member's bytes as another's, made byte by byte: each is a damaged archive, no
// folder at all, while the same archive made soundly opens.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/errors/error_number.h"
#include "platform/zip/posix_zip_file_system.h"
#include "platform/zip/zip_archive.h"
#include "support/raw_zip.h"
#include "support/read_all.h"
#include "support/temp_folder.h"
#include "zip_fixtures.h"

namespace zelk {
namespace {

using testing::RawZip;

const std::string kCatalogue = "1\r\nA.TXT      The article\r\n";
const std::string kArticle = "The article's one line.\r\n";

std::unique_ptr<ZipArchive> openArchive(const std::string& bytes,
                                        const ZipArchive::Bounds& bounds = {}) {
    return ZipArchive::openBytes(
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, bounds);
}

// The catalogue and its article, each member with its own entry.
RawZip soundMagazine() {
    RawZip zip;
    zip.add("VIEW.DAT", kCatalogue);
    zip.add("A.TXT", kArticle);
    return zip;
}

// A second end record after the first, pointing at a copy of the directory placed after it:
// two directories the library could take.
std::string withSecondDirectory(const std::string& archive) {
    constexpr std::size_t kEndBytes = 22;
    constexpr std::size_t kOffsetAt = 16;
    const std::string end = archive.substr(archive.size() - kEndBytes);
    std::uint32_t offset = 0;
    for (std::size_t byte = 4; byte-- > 0;) {
        offset = offset << 8 | static_cast<std::uint8_t>(end[kOffsetAt + byte]);
    }
    const std::string directory = archive.substr(offset, archive.size() - kEndBytes - offset);
    std::string second_end = end;
    const std::size_t copy_at = archive.size();
    for (std::size_t byte = 0; byte < 4; ++byte)
        second_end[kOffsetAt + byte] = static_cast<char>((copy_at >> (8 * byte)) & 0xFF);
    return archive + directory + second_end;
}

TEST(ArchiveDirectory, AnArchiveWhoseMembersOverlapIsDamaged) {
    struct Case {
        const char* what;
        std::function<std::string()> archive;
        bool sound;
    };
    const std::vector<Case> cases = {
        {"each member with its own entry", [] { return soundMagazine().bytes(); }, true},
        {"the same through a 64-bit end record",
         [] {
             return soundMagazine().bytes(RawZip::End{true, std::nullopt});
         },
         true},
        {"an entry of another name at the catalogue's header",
         [] {
             RawZip zip;
             const std::size_t catalogue = zip.addMember("VIEW.DAT", kCatalogue);
             zip.addEntry("VIEW.DAT", catalogue);
             zip.addEntry("A.TXT", catalogue);
             return zip.bytes();
         },
         false},
        {"two entries of one name at one header",
         [] {
             RawZip zip;
             const std::size_t catalogue = zip.addMember("VIEW.DAT", kCatalogue);
             zip.addEntry("VIEW.DAT", catalogue);
             zip.addEntry("VIEW.DAT", catalogue);
             zip.add("A.TXT", kArticle);
             return zip.bytes();
         },
         false},
        {"an entry whose member's own header names another",
         [] {
             RawZip zip;
             zip.add("VIEW.DAT", kCatalogue);
             zip.addEntry("A.TXT", zip.addMember("B.TXT", kArticle));
             return zip.bytes();
         },
         false},
        {"a member whose data reaches into the next one's",
         [] {
             RawZip zip;
             zip.addOverlongEntry("VIEW.DAT", zip.addMember("VIEW.DAT", kCatalogue), 1);
             zip.add("A.TXT", kArticle);
             return zip.bytes();
         },
         false},
        {"a member whose data reaches into the directory",
         [] {
             RawZip zip;
             zip.add("VIEW.DAT", kCatalogue);
             zip.addOverlongEntry("A.TXT", zip.addMember("A.TXT", kArticle), 1);
             return zip.bytes();
         },
         false},
        {"two directories the library could take",
         [] { return withSecondDirectory(soundMagazine().bytes()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = c.archive();
        const std::unique_ptr<ZipArchive> archive = openArchive(bytes);
        EXPECT_EQ(archive != nullptr, c.sound);
        if (archive == nullptr) continue;
        EXPECT_EQ(archive->memberCount(), 2u);
        EXPECT_TRUE(archive->child(ZipArchive::kTop, "A.TXT", EntryKind::kRegularFile));
    }
}

// Through the host's files, the archive whose article entry points at the catalogue's header
// is no folder: the magazine is not found there, and nothing opens through it.
TEST(ArchiveDirectory, AnEntryAtTheCataloguesHeaderNeverReadsTheCatalogueAsTheArticle) {
    testing::TempFolder folder;
    RawZip overlapping;
    const std::size_t catalogue = overlapping.addMember("VIEW.DAT", kCatalogue);
    overlapping.addEntry("VIEW.DAT", catalogue);
    overlapping.addEntry("A.TXT", catalogue);
    ASSERT_TRUE(overlapping.write(folder / "m.zip"));
    ASSERT_TRUE(soundMagazine().write(folder / "sound.zip"));

    PosixZipFileSystem files;
    EXPECT_FALSE(files.findMagazine(folder / "m.zip"));
    FileHandle handle = 0;
    EXPECT_EQ(files.openForReading(folder / "m.zip/A.TXT", handle), error::kPathNotFound);
    EXPECT_EQ(files.findMagazine(folder / "sound.zip"), folder / "sound.zip/");
    ASSERT_EQ(files.openForReading(folder / "sound.zip/A.TXT", handle), 0);
    EXPECT_EQ(testing::readAll(files, handle).bytes, kArticle);
    EXPECT_EQ(files.close(handle), 0);
}

// What the end record and the directory claim is bounded before the library reads either.
TEST(ArchiveDirectory, ADirectoryLargerThanTheBoundsIsDamaged) {
    RawZip five;
    for (int member = 1; member <= 5; ++member) {
        five.add("M" + std::to_string(member) + ".TXT", "text\r\n");
    }
    struct Case {
        const char* what;
        std::string archive;
        ZipArchive::Bounds bounds;
        bool sound;
    };
    const std::vector<Case> cases = {
        {"within both bounds", five.bytes(), {5, 1000}, true},
        {"more entries than the bound", five.bytes(), {4, 1000}, false},
        {"more directory bytes than the bound", five.bytes(), {5, 100}, false},
        {"a 64-bit end record claiming a million entries",
         five.bytes(RawZip::End{true, 1'000'000}),
         {},
         false},
        {"a 64-bit end record claiming fewer than there are",
         five.bytes(RawZip::End{true, 4}),
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(openArchive(c.archive, c.bounds) != nullptr, c.sound);
    }
}

// The classic end record's count has 16 bits, and the library reads on past it while entries
// follow: a directory of 65,538 entries whose record says 2 is read whole by the library, and
// so it is counted whole against the bound.
TEST(ArchiveDirectory, ACountThatWrapsRoundIsCountedAsTheLibraryReadsIt) {
    constexpr int kEntries = 65538;
    RawZip wrapped;
    for (int member = 0; member < kEntries; ++member) wrapped.add(std::to_string(member), "x");
    const std::string bytes = wrapped.bytes(RawZip::End{false, kEntries});

    EXPECT_EQ(openArchive(bytes), nullptr);
    const std::unique_ptr<ZipArchive> raised = openArchive(bytes, {kEntries, 8 << 20});
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->memberCount(), static_cast<std::uint64_t>(kEntries));
}

// An archive of no members is its end record alone, with a directory of no bytes, from a file
// or from memory.
TEST(ArchiveDirectory, AnArchiveOfNoMembersIsSound) {
    const std::string bare = RawZip().bytes();
    ASSERT_EQ(bare.size(), 22u);
    const std::unique_ptr<ZipArchive> archive = openArchive(bare);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->memberCount(), 0u);
}

// The archives of real archivers, a stored archive inside one among them, are sound.
TEST(ArchiveDirectory, TheArchivesOfRealArchiversAreSound) {
    for (const char* name : {"magazine.zip", "damaged-members.zip", "encrypted.zip",
                             "longest-comment.zip", "no-members.zip"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(ZipArchive::openFile(testing::ZipFixtures::get() / name), nullptr);
    }
}

}  // namespace
}  // namespace zelk
