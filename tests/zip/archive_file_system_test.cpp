/*
 * Reads members of zip archives through the file system interface the viewer uses for disks.
 * Fixture archives supply sound, encrypted and damaged members, and each test opens its own file
 * system on one of them. Most cases go through checkOpens, which opens a name, reads it to the end
 * and closes it, comparing error numbers on the way, 0 being success. The rest cover searching by
 * mask, archives whose directory is unusable, the text reader on a damaged member and two members
 * read in turns.
 */
#include "platform/zip/archive_file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_number.h"
#include "core/location.h"
#include "core/text_file.h"
#include "support/expect_fatal.h"
#include "zip_fixtures.h"

namespace zelk {
namespace {

using testing::ZipFixtures;

// Opening does not fail on a file that is no archive: the result is a file system whose isFolder()
// is false, which the damaged directory test relies on.
ArchiveFileSystem archiveFiles(std::string_view name) {
    return ArchiveFileSystem(ZipArchive::openFile(ZipFixtures::get() / name));
}

// What a name should lead to. The content and the read error matter only if open_error is 0, so a
// refused name needs just its first two values.
struct OpenCase {
    std::string name;
    int open_error;
    std::string content = {};
    int read_error = 0;
};

void checkOpens(ArchiveFileSystem& files, const std::vector<OpenCase>& cases) {
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        FileHandle handle = 0;
        const int opened = files.openForReading(c.name, handle);
        EXPECT_EQ(opened, c.open_error);
        // Goes by the actual result, not the expected one: a name that opens against expectation
        // is still read and closed, so the count of open files at the end stays meaningful.
        if (opened != 0) continue;
        const testing::ReadResult read = testing::readAll(files, handle);
        EXPECT_EQ(read.error, c.read_error);
        // With a read error expected, the bytes that came out before it are left unchecked.
        if (c.read_error == 0) {
            EXPECT_EQ(read.bytes, c.content);
        }
        EXPECT_EQ(files.close(handle), 0);
    }
    // Neither a refused open nor a failed read may leave a handle behind.
    EXPECT_EQ(files.openFiles(), 0);
}

TEST(ArchiveFileSystem, NamesInsideFindTheMembersAsOnDisk) {
    ArchiveFileSystem files = archiveFiles("magazine.zip");
    ASSERT_TRUE(files.isFolder());
    // The length is given because a string built from the literal alone would end at the NUL: 8
    // characters, the NUL and the X make 10.
    const std::string nul_inside("VIEW.DAT\0X", 10);
    // Case does not matter, both slashes part folders, and text after the blanks behind a name is
    // ignored. The error tells how far the search got: a missing folder, or a file used as one,
    // gives kPathNotFound, a missing last name kFileNotFound, and a folder opened as a file
    // kAccessDenied. Names with a NUL, an empty name and wildcards are refused as kBadFileName.
    checkOpens(
        files,
        {
            {"VIEW.DAT", 0, "2\r\nART1.TXT   Editorial\r\nSUB\\DEEP\\ART2.TXT\r\n"},
            {"ART1.TXT", 0, "Editorial\r\nSecond line\r\n"},  // stored as art1.txt, deflated
            {"ART1.TXT   Editorial", 0, "Editorial\r\nSecond line\r\n"},
            {"SUB\\DEEP\\ART2.TXT", 0, "Deep down\r\n"},  // folders only implied
            {"/SUB/./DEEP/../DEEP/ART2.TXT", 0, "Deep down\r\n"},
            {"DOCS/README.TXT", 0, "read me\r\n"},
            {"BZIP2.TXT", 0,
             [] {
                 // Fifty lines of 12 bytes, 600 bytes in all.
                 std::string bytes;
                 for (int i = 0; i < 50; ++i) bytes += "bzip2 data\r\n";
                 return bytes;
             }()},
            {"EMPTY.TXT", 0, ""},
            {".HIDDEN.TXT", 0, "hidden\r\n"},
            {"M\x9ALLER.TXT", 0, "code page 437 name\r\n"},
            {"F\xC3\xBCR/GR\xC3\xBC\xC3\x9F"
             "E.TXT",
             0, "utf-8 name\r\n"},  // matched byte for byte
            // Never out of the archive: ../X.TXT is the top's X.TXT, found before the other one.
            {"X.TXT", 0, "climbed\r\n"},
            {"..\\..\\X.TXT", 0, "climbed\r\n"},
            {"../VIEW.DAT", 0, "2\r\nART1.TXT   Editorial\r\nSUB\\DEEP\\ART2.TXT\r\n"},
            {"ABS\\ROOTED.TXT", 0, "rooted\r\n"},
            {"B.TXT", 0, "came back\r\n"},
            {"A\\B.TXT", error::kPathNotFound},
            // An archive inside is a file to read, not a folder.
            {"INNER.ZIP/INSIDE.TXT", error::kPathNotFound},
            {"NOPE\\VIEW.DAT", error::kPathNotFound},
            {"VIEW.DAT\\X", error::kPathNotFound},
            {"NOPE.TXT", error::kFileNotFound},
            {"DOCS", error::kAccessDenied},
            {"SUB\\", error::kAccessDenied},
            {"\\", error::kAccessDenied},
            {"LZMA.TXT", error::kDiskMediaError},  // a method this host cannot unpack
            {"D:\\VIEW.DAT", error::kPathNotFound},
            {nul_inside, error::kBadFileName},
            {"", error::kBadFileName},
            {"*.DAT", error::kBadFileName},
        });
    FileHandle inner = 0;
    ASSERT_EQ(files.openForReading("INNER.ZIP", inner), 0);
    // These four bytes begin a zip file's first member, so the inner archive comes out as its own
    // raw bytes.
    EXPECT_EQ(testing::readAll(files, inner).bytes.substr(0, 4), "PK\x03\x04");
    files.close(inner);
}

TEST(ArchiveFileSystem, SearchFindsVisibleFilesOnly) {
    ArchiveFileSystem files = archiveFiles("magazine.zip");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"VIEW.DAT", "VIEW.DAT"},
        {"view.dat", "VIEW.DAT"},
        {"*.DAT", "VIEW.DAT"},
        {"ART?.TXT", "art1.txt"},
        {"SUB/DEEP/*.TXT", "Art2.txt"},
        {"*.ZIP", "INNER.ZIP"},
        {"*.*", "B.TXT"},  // the first in byte order; .HIDDEN.TXT is hidden
        {".HIDDEN.TXT", ""},
        {"DOCS", ""},
        {"SUB\\", ""},
        {"NOPE\\*.*", ""},
        {"INNER.ZIP\\*.*", ""},
        {"A:VIEW.DAT", ""},
        {std::string("VIEW.DAT\0X", 10), ""},
        {"", ""},
    };
    for (const auto& [mask, found] : cases) {
        SCOPED_TRACE(mask);
        EXPECT_EQ(files.findFirst(mask), found);
    }
}

TEST(ArchiveFileSystem, ADamagedDirectoryIsNoFolder) {
    // A directory that cannot be relied on makes the whole archive unusable, not just one entry.
    // Searches then find nothing, and opening gives kPathNotFound, as for a missing folder, and
    // not kFileNotFound.
    for (const char* archive : {"broken-entry.zip", "truncated.zip", "shifted-directory.zip",
                                "false-utf8-name.zip", "not-an-archive.zip"}) {
        SCOPED_TRACE(archive);
        ArchiveFileSystem files = archiveFiles(archive);
        EXPECT_FALSE(files.isFolder());
        EXPECT_EQ(files.findFirst("VIEW.DAT"), "");
        EXPECT_EQ(files.findFirst("*.*"), "");
        FileHandle handle = 0;
        EXPECT_EQ(files.openForReading("VIEW.DAT", handle), error::kPathNotFound);
    }
}

// Encryption and unsupported packing methods are known before any data is unpacked, so the open
// itself fails. Corrupt data and a wrong checksum show up only while reading: the open returns 0
// and the read reports kDiskMediaError. The readable member in each archive shows that its
// neighbours do not affect it.
TEST(ArchiveFileSystem, MembersThatCannotBeReadFailWithTheirNumber) {
    ArchiveFileSystem encrypted = archiveFiles("encrypted.zip");
    checkOpens(encrypted, {
                              {"SECRET.TXT", error::kAccessDenied},
                              {"PLAIN.TXT", 0, "plain\r\n"},
                          });
    ArchiveFileSystem damaged = archiveFiles("damaged-members.zip");
    checkOpens(damaged, {
                            {"GOOD.TXT", 0, "good\r\n"},
                            {"IMPLODE.TXT", error::kDiskMediaError},  // methods of early archivers
                            {"SHRINK.TXT", error::kDiskMediaError},
                            {"CORRUPT.TXT", 0, {}, error::kDiskMediaError},
                            {"BADCRC.TXT", 0, {}, error::kDiskMediaError},
                        });
}

TEST(ArchiveFileSystem, TheTextReaderStopsWhereTheDamageIsFound) {
    ArchiveFileSystem damaged = archiveFiles("damaged-members.zip");
    TextFile file(damaged);
    file.open("corrupt.txt");
    // The stream holds an invalid block three quarters in: every line before it comes out
    // as it was written, and the read that meets it stops the reader.
    int lines = 0;
    testing::expectFatal(
        [&] {
            while (!file.atEnd()) {
                ASSERT_EQ(file.readLine().rfind("Line " + std::to_string(lines + 1) + ":", 0), 0u);
                ++lines;
            }
        },
        error::kDiskMediaError, location::kTextFileReadFailed);
    // The bounds are loose because the count depends on where the damage lies, but they rule out a
    // reader that gives up early or runs on past it.
    EXPECT_GT(lines, 14000);
    EXPECT_LT(lines, 16000);
    // Closing after the failed read must still give the handle back, as the count below confirms.
    file.close();
    EXPECT_EQ(damaged.openFiles(), 0);
}

TEST(ArchiveFileSystem, MembersOpenAtOnceReadSideBySide) {
    ArchiveFileSystem files = archiveFiles("magazine.zip");
    FileHandle big = 0;
    FileHandle stored = 0;
    ASSERT_EQ(files.openForReading("BIG.TXT", big), 0);
    ASSERT_EQ(files.openForReading("BIGSTORE.TXT", stored), 0);
    // Each read of one member takes the archive file elsewhere: the other must not notice.
    std::string big_bytes;
    std::string stored_bytes;
    std::uint8_t block[TextFile::kBlockBytes];
    std::size_t got_big = 0;
    std::size_t got_stored = 0;
    // Goes on until both members return no bytes in the same round. The one that ends first is
    // read again meanwhile, so a read at the end must keep returning 0 with no bytes.
    do {
        ASSERT_EQ(files.read(big, block, got_big), 0);
        big_bytes.append(block, block + got_big);
        ASSERT_EQ(files.read(stored, block, got_stored), 0);
        stored_bytes.append(block, block + got_stored);
    } while (got_big > 0 || got_stored > 0);
    files.close(big);
    files.close(stored);
    // Each member is read again by itself from the same archive, so taking turns is the only
    // difference between the two results.
    for (const auto& [name, bytes] :
         {std::pair{"BIG.TXT", big_bytes}, {"BIGSTORE.TXT", stored_bytes}}) {
        SCOPED_TRACE(name);
        FileHandle alone = 0;
        ASSERT_EQ(files.openForReading(name, alone), 0);
        EXPECT_EQ(testing::readAll(files, alone).bytes, bytes);
        files.close(alone);
    }
}

}  // namespace
}  // namespace zelk
