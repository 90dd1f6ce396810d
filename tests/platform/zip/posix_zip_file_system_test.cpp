// ZIP archives as folders among the host's folders, made by real archivers
// (make_archives.py) and reached by host paths that run through them.
#include "platform/zip/posix_zip_file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors/error_number.h"
#include "core/errors/location.h"
#include "core/files/text_file.h"
#include "platform/zip/archive_file_system.h"
#include "support/expect_fatal.h"
#include "support/file_bytes.h"
#include "support/read_all.h"
#include "support/temp_folder.h"
#include "support/zip_builder.h"
#include "zip_fixtures.h"

namespace zelk {
namespace {

using testing::ZipFixtures;

const std::string kCatalogue = "2\r\nART1.TXT   Editorial\r\nSUB\\DEEP\\ART2.TXT\r\n";

// A name through one of the archives: "{A}" stands for the folder that holds them.
std::string inFixtures(std::string name) {
    for (auto at = name.find("{A}"); at != std::string::npos; at = name.find("{A}")) {
        name.replace(at, 3, ZipFixtures::get().folder());
    }
    return name;
}

struct OpenCase {
    std::string name;
    int open_error;
    std::string content = {};
    int read_error = 0;
};

void checkOpens(PosixZipFileSystem& files, const std::vector<OpenCase>& cases) {
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        FileHandle handle = 0;
        const int opened = files.openForReading(inFixtures(c.name), handle);
        EXPECT_EQ(opened, c.open_error);
        if (opened != 0) continue;
        const testing::ReadResult read = testing::readAll(files, handle);
        EXPECT_EQ(read.error, c.read_error);
        if (c.read_error == 0) {
            EXPECT_EQ(read.bytes, c.content);
        }
        EXPECT_EQ(files.close(handle), 0);
    }
    EXPECT_EQ(files.openFiles(), 0);
    EXPECT_EQ(files.openMembers(), 0);
}

TEST(ArchiveFolder, NamesInsideFindTheMembersAsOnDisk) {
    PosixZipFileSystem files;
    const std::string nul_inside = inFixtures("{A}/magazine.zip/VIEW.DAT") + '\0' + "X";
    checkOpens(
        files,
        {
            {"{A}/magazine.zip/VIEW.DAT", 0, kCatalogue},  // stored
            {"{A}/MAGAZINE.ZIP/VIEW.DAT", 0, kCatalogue},  // the archive found by case
            {"{A}/magazine.zip/ART1.TXT", 0, "Editorial\r\nSecond line\r\n"},  // art1.txt, deflated
            {"{A}/magazine.zip/ART1.TXT   Editorial", 0, "Editorial\r\nSecond line\r\n"},
            {"{A}\\magazine.zip\\SUB\\DEEP\\ART2.TXT", 0, "Deep down\r\n"},  // implied folders
            {"{A}/magazine.zip/SUB/./DEEP/../DEEP/ART2.TXT", 0, "Deep down\r\n"},
            {"{A}/magazine.zip/DOCS/README.TXT", 0, "read me\r\n"},
            {"{A}/magazine.zip/BZIP2.TXT", 0,
             [] {
                 std::string bytes;
                 for (int i = 0; i < 50; ++i) bytes += "bzip2 data\r\n";
                 return bytes;
             }()},
            {"{A}/magazine.zip/EMPTY.TXT", 0, ""},
            // Code page 437 without the flag; UTF-8 with it, in code page 437 and as stored.
            {"{A}/magazine.zip/M\x9ALLER.TXT", 0, "code page 437 name\r\n"},
            {"{A}/magazine.zip/F\x81R/GR\x81\xE1"
             "E.TXT",
             0, "utf-8 name\r\n"},
            {"{A}/magazine.zip/F\xC3\xBCR/GR\xC3\xBC\xC3\x9F"
             "E.TXT",
             0, "utf-8 name\r\n"},
            // UTF-8 bytes without the flag are code page 437: only the same bytes name them.
            {"{A}/magazine.zip/\x8ERGER.TXT", error::kFileNotFound},
            {"{A}/magazine.zip/\xC3\x84RGER.TXT", 0, "utf-8 bytes, no flag\r\n"},
            // No member leaves the archive: ../X.TXT is the top's X.TXT, found before the
            // other, and /ABS/ROOTED.TXT lies in ABS. A name's own ".." at the archive's top
            // leads to the folder that holds the archive, as for any folder.
            {"{A}/magazine.zip/X.TXT", 0, "climbed\r\n"},
            {"{A}/magazine.zip/ABS\\ROOTED.TXT", 0, "rooted\r\n"},
            {"{A}/magazine.zip/B.TXT", 0, "came back\r\n"},
            {"{A}/magazine.zip/A\\B.TXT", error::kPathNotFound},
            {"{A}/magazine.zip/../X.TXT", error::kFileNotFound},
            {"{A}/magazine.zip/../magazine.zip/VIEW.DAT", 0, kCatalogue},
            // An archive inside is a file to read, not a folder.
            {"{A}/magazine.zip/INNER.ZIP/INSIDE.TXT", error::kPathNotFound},
            {"{A}/magazine.zip/NOPE\\VIEW.DAT", error::kPathNotFound},
            {"{A}/magazine.zip/VIEW.DAT\\X", error::kPathNotFound},
            {"{A}/magazine.zip/NOPE.TXT", error::kFileNotFound},
            {"{A}/magazine.zip/DOCS", error::kAccessDenied},
            {"{A}/magazine.zip/SUB\\", error::kAccessDenied},
            // The archive is a folder, which does not open as a file; a file that only has
            // the name of one is a file.
            {"{A}/magazine.zip", error::kAccessDenied},
            {"{A}/magazine.zip/", error::kAccessDenied},
            {"{A}/MAGAZINE.ZIP\\", error::kAccessDenied},
            {"{A}/not-an-archive.zip", 0,
             [] {
                 std::string bytes;
                 for (int i = 0; i < 100; ++i) bytes += "just text\r\n";
                 return bytes;
             }()},
            {"{A}/magazine.zip/LZMA.TXT", error::kDiskMediaError},  // a method not read here
            {nul_inside, error::kBadFileName},
            {"{A}/magazine.zip/*.DAT", error::kBadFileName},
        });
}

TEST(ArchiveFolder, SearchThroughAnArchiveFindsVisibleFilesOnly) {
    PosixZipFileSystem files;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{A}/magazine.zip/VIEW.DAT", "VIEW.DAT"},
        {"{A}/Magazine.Zip/view.dat", "VIEW.DAT"},
        {"{A}/magazine.zip/*.DAT", "VIEW.DAT"},
        {"{A}/magazine.zip/ART?.TXT", "art1.txt"},
        {"{A}/magazine.zip/SUB/DEEP/*.TXT", "Art2.txt"},
        {"{A}/magazine.zip/*.ZIP", "INNER.ZIP"},
        {"{A}/magazine.zip/*.*", "B.TXT"},  // the first in byte order; .HIDDEN.TXT is hidden
        {"{A}/magazine.zip/.HIDDEN.TXT", ""},
        {"{A}/magazine.zip/DOCS", ""},
        {"{A}/magazine.zip/NOPE\\*.*", ""},
        {"{A}/magazine.zip/INNER.ZIP\\*.*", ""},
        // Without the separator the name runs on into the archive's own name, which DOS cuts
        // to MAGAZINE.ZIP: a folder, which a search passes over.
        {"{A}/magazine.zipVIEW.DAT", ""},
        {"{A}/MAGAZINE.ZIP", ""},
        {"{A}/NOT-AN-ARCHIVE.ZIP", "not-an-archive.zip"},
    };
    for (const auto& [mask, found] : cases) {
        SCOPED_TRACE(mask);
        EXPECT_EQ(files.findFirst(inFixtures(mask)), found);
    }
}

TEST(ArchiveFolder, ADamagedDirectoryIsNoFolder) {
    for (const char* archive : {"broken-entry.zip", "truncated.zip", "shifted-directory.zip",
                                "false-utf8-name.zip", "not-an-archive.zip", "empty.zip"}) {
        SCOPED_TRACE(archive);
        PosixZipFileSystem files;
        const std::string path = ZipFixtures::get() / archive;
        EXPECT_EQ(files.findFirst(path + "/VIEW.DAT"), "");
        EXPECT_EQ(files.findFirst(path + "/*.*"), "");
        FileHandle handle = 0;
        EXPECT_EQ(files.openForReading(path + "/VIEW.DAT", handle), error::kPathNotFound);
        EXPECT_EQ(files.findMagazine(path), std::nullopt);
        EXPECT_EQ(files.openArchives(), 0);

        // Held in memory, alone, it is no folder either.
        const std::string data = testing::fileBytes(path);
        const std::vector<std::uint8_t> bytes(data.begin(), data.end());
        ArchiveFileSystem alone(ZipArchive::openBytes(bytes));
        EXPECT_FALSE(alone.isFolder());
        EXPECT_EQ(alone.findFirst("*.*"), "");
        EXPECT_EQ(alone.openForReading("VIEW.DAT", handle), error::kPathNotFound);
    }
}

TEST(ArchiveFolder, MembersThatCannotBeReadFailWithTheirNumber) {
    PosixZipFileSystem files;
    checkOpens(files, {
                          {"{A}/encrypted.zip/SECRET.TXT", error::kAccessDenied},
                          {"{A}/encrypted.zip/PLAIN.TXT", 0, "plain\r\n"},
                          {"{A}/damaged-members.zip/GOOD.TXT", 0, "good\r\n"},
                          // The methods of early archivers, patched into the directory.
                          {"{A}/damaged-members.zip/IMPLODE.TXT", error::kDiskMediaError},
                          {"{A}/damaged-members.zip/SHRINK.TXT", error::kDiskMediaError},
                          {"{A}/damaged-members.zip/CORRUPT.TXT", 0, {}, error::kDiskMediaError},
                          {"{A}/damaged-members.zip/BADCRC.TXT", 0, {}, error::kDiskMediaError},
                      });
}

TEST(ArchiveFolder, TheTextReaderStopsWhereTheDamageIsFound) {
    PosixZipFileSystem files;
    TextFile file(files);
    file.open(inFixtures("{A}/damaged-members.zip/corrupt.txt"));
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
    EXPECT_GT(lines, 14000);
    EXPECT_LT(lines, 16000);
    file.close();
    EXPECT_EQ(files.openMembers(), 0);
}

TEST(ArchiveFolder, MembersOpenAtOnceReadSideBySide) {
    PosixZipFileSystem files;
    const std::string big = inFixtures("{A}/magazine.zip/BIG.TXT");
    const std::string stored = inFixtures("{A}/magazine.zip/BIGSTORE.TXT");
    const std::string host = inFixtures("{A}/not-an-archive.zip");
    FileHandle handles[3] = {};
    ASSERT_EQ(files.openForReading(big, handles[0]), 0);
    ASSERT_EQ(files.openForReading(stored, handles[1]), 0);
    ASSERT_EQ(files.openForReading(host, handles[2]), 0);  // a file on the disk
    // Each read of a member takes the archive file elsewhere: the others must not notice.
    std::string bytes[3];
    std::uint8_t block[TextFile::kBlockBytes];
    bool more = true;
    while (more) {
        more = false;
        for (int i = 0; i < 3; ++i) {
            std::size_t got = 0;
            ASSERT_EQ(files.read(handles[i], block, got), 0);
            bytes[i].append(block, block + got);
            more = more || got > 0;
        }
    }
    for (const FileHandle handle : handles) EXPECT_EQ(files.close(handle), 0);
    const std::string names[3] = {big, stored, host};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        FileHandle alone = 0;
        ASSERT_EQ(files.openForReading(names[i], alone), 0);
        EXPECT_EQ(testing::readAll(files, alone).bytes, bytes[i]);
        files.close(alone);
    }
    EXPECT_EQ(files.close(handles[0]), error::kBadFileHandle);
}

TEST(ArchiveFolder, AFileAndAFolderOfOneNameAreBothFound) {
    // Member paths can make both, which no disk can hold side by side.
    const testing::TempFolder folder;
    testing::ZipBuilder archive;
    archive.add("SHARED", "the file\r\n");
    archive.add("SHARED/INSIDE.TXT", "inside the folder\r\n");
    ASSERT_TRUE(archive.write(folder / "shared.zip"));
    const std::string top = folder / "shared.zip/";
    PosixZipFileSystem files;
    checkOpens(files, {
                          {top + "SHARED", 0, "the file\r\n"},
                          {top + "shared", 0, "the file\r\n"},
                          {top + "SHARED/INSIDE.TXT", 0, "inside the folder\r\n"},
                          {top + "shared\\inside.txt", 0, "inside the folder\r\n"},
                      });
    EXPECT_EQ(files.findFirst(top + "SHARED"), "SHARED");
    EXPECT_EQ(files.findFirst(top + "shared"), "SHARED");
    EXPECT_EQ(files.findFirst(top + "SHARED/*.TXT"), "INSIDE.TXT");
}

TEST(ArchiveFolder, EachArchiveIsOpenedOnce) {
    const testing::TempFolder folder;
    const std::string archive = ZipFixtures::get() / "magazine.zip";
    folder.makeLink("linked.zip", archive);
    PosixZipFileSystem files;
    for (const std::string& name :
         {archive + "/VIEW.DAT", archive + "/ART1.TXT", archive + "/SUB/DEEP/ART2.TXT",
          folder / "linked.zip/VIEW.DAT", folder / "LINKED.ZIP/ART1.TXT"}) {
        SCOPED_TRACE(name);
        FileHandle handle = 0;
        ASSERT_EQ(files.openForReading(name, handle), 0);
        EXPECT_EQ(files.close(handle), 0);
    }
    EXPECT_EQ(files.findFirst(archive + "/*.TXT"), "B.TXT");
    EXPECT_EQ(files.openArchives(), 1);
}

}  // namespace
}  // namespace zelk
