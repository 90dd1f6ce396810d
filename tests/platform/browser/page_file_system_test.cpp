// The magazine as the page holds it: archive members read from the page as the text reader
// reads them, the page's faults as the viewer's numbers, and the served folder as the current
// one.
#include "platform/browser/page_file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors/error_number.h"
#include "core/errors/location.h"
#include "core/files/text_file.h"
#include "fake_page.h"
#include "support/expect_fatal.h"

namespace zelk {
namespace {

using page::MemberFault;
using testing::fakePage;

constexpr int kMember = 3;

// Lines of 99 characters, 101 bytes with their CR LF: several of the host's reads from the page.
std::vector<std::string> longLines() {
    std::vector<std::string> lines;
    for (int i = 0; i < 500; ++i) lines.push_back(std::string(99, static_cast<char>('A' + i % 26)));
    return lines;
}

std::string asText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

class PageFileSystemTest : public ::testing::Test {
  protected:
    void SetUp() override { testing::resetPage(); }

    PageFileSystem files_;
};

TEST_F(PageFileSystemTest, AMemberIsReadFromThePageOnlyAsTheViewerReadsIt) {
    const std::vector<std::string> lines = longLines();
    fakePage().members[kMember] = {asText(lines)};
    files_.addMember("MAG/LONG.TXT", kMember);
    EXPECT_EQ(findFile(files_, "MAG\\LONG.TXT"), "LONG.TXT") << "found without a read";
    EXPECT_TRUE(fakePage().streams.empty());

    TextFile file(files_);
    file.open("mag\\long.txt");
    ASSERT_EQ(fakePage().streams.size(), 1u);
    EXPECT_EQ(fakePage().member_reads, 1) << "the first block, read at the open";
    EXPECT_EQ(file.readLine(), lines[0]);
    EXPECT_EQ(fakePage().member_reads, 1) << "a line within what the page handed over";

    std::vector<std::string> read = {lines[0]};
    while (!file.atEnd()) read.push_back(file.readLine());
    EXPECT_EQ(read, lines);
    // 50,500 bytes in reads of 16 KiB, and the read that finds the end.
    EXPECT_EQ(fakePage().member_reads, 5);
    file.close();
    EXPECT_TRUE(fakePage().streams.empty()) << "the page let go of the member";
    EXPECT_EQ(files_.openFiles(), 0);
}

TEST_F(PageFileSystemTest, AFaultOfThePageStopsTheViewerWhereItIsMet) {
    struct Case {
        const char* name;
        testing::FakeMember member;
        int lines_read;  // before the fault
        int error_number;
        int location;
    };
    const std::string text = asText(longLines());
    const std::vector<Case> cases = {
        // 198 lines of 101 bytes lie before the fault.
        {"damaged data found after 20,000 bytes",
         {text, 20000, MemberFault::kDamaged},
         198,
         error::kDiskMediaError,
         location::kTextFileReadFailed},
        {"memory running out as the member is first inflated",
         {text, 0, MemberFault::kOutOfMemory},
         0,
         error::kOutOfStringSpace,
         location::kTextFileFirstReadFailed},
        {"memory running out as the page starts the member",
         {text, std::string::npos, MemberFault::kNone, MemberFault::kOutOfMemory},
         0,
         error::kOutOfStringSpace,
         location::kTextFileOpenFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::resetPage();
        fakePage().members[kMember] = c.member;
        PageFileSystem files;
        files.addMember("ART.TXT", kMember);
        int lines = 0;
        testing::expectFatal(
            [&] {
                TextFile file(files);
                file.open("ART.TXT");
                for (;;) {
                    file.readLine();
                    ++lines;
                }
            },
            c.error_number, c.location);
        EXPECT_EQ(lines, c.lines_read);
        EXPECT_TRUE(fakePage().streams.empty()) << "the page let go of the member";
        EXPECT_EQ(files.openFiles(), 0);
    }
}

// A member the page found unreadable before the run fails to open, and the page is not asked.
TEST_F(PageFileSystemTest, AnUnreadableMemberFailsToOpenWithoutThePage) {
    fakePage().members[kMember] = {"1\r\n"};
    files_.addMember("VIEW.DAT", kMember);
    files_.failOpen("VIEW.DAT", error::kDiskMediaError);
    testing::expectFatal([&] { TextFile(files_).open("VIEW.DAT"); }, error::kDiskMediaError,
                         location::kTextFileOpenFailed);
    EXPECT_EQ(fakePage().member_reads, 0);
    EXPECT_TRUE(fakePage().streams.empty());
}

// Names without a leading separator start in the current folder; names from the top reach the
// rest of the site as before.
TEST_F(PageFileSystemTest, TheServedFolderBecomesTheCurrentOne) {
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        std::string served;
        bool current;
        std::vector<std::string> found;
        std::vector<std::string> not_found;
    };
    const std::vector<Case> cases = {
        {"a folder of the site",
         {"examples/magazine/VIEW.DAT", "examples/magazine/EDITOR.TXT"},
         "examples/magazine/",
         true,
         {"VIEW.DAT", "EDITOR.TXT", "\\EXAMPLES\\MAGAZINE\\VIEW.DAT", "/examples/magazine/VIEW.DAT",
          "..\\MAGAZINE\\VIEW.DAT"},
         {"EXAMPLES\\MAGAZINE\\VIEW.DAT"}},
        {"an archive with its files at the top", {"VIEW.DAT"}, "", true, {"VIEW.DAT"}, {}},
        {"an archive packed with its top folder",
         {"MAG/VIEW.DAT", "MAG/A.TXT"},
         "",
         true,
         {"VIEW.DAT", "A.TXT", "\\MAG\\VIEW.DAT"},
         {"MAG\\VIEW.DAT"}},
        {"a folder without the catalogue",
         {"DOCS/README.TXT"},
         "DOCS",
         false,
         {"DOCS\\README.TXT"},
         {"README.TXT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageFileSystem files;
        for (const std::string& path : c.paths) files.addFile(path, "x");
        EXPECT_EQ(files.setCurrentFolder(c.served), c.current);
        for (const std::string& name : c.found) EXPECT_NE(findFile(files, name), "") << name;
        for (const std::string& name : c.not_found) EXPECT_EQ(findFile(files, name), "") << name;
    }
}

}  // namespace
}  // namespace zelk
