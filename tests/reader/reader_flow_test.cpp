// The pager inside the whole viewer: chosen from the menu, paged to its end, and back to the
// menu with the same entry highlighted; or the error stop when the article is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/error_number.h"
#include "core/key_press.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_platform.h"
#include "platform/memory/memory_printer_port.h"
#include "support/screen_reader.h"
#include "viewer/viewer.h"

namespace zelk {
namespace {

using testing::rowColours;
using testing::rowTrimmed;

const KeyPress kEnter = KeyPress::character(key::kEnter);
const KeyPress kDown = KeyPress::extended(scan::kDown);

constexpr const char* kEntries[] = {
    "ONE.TXT    The first article", "TWO.TXT    The second article",
    "THREE.TXT  The third article", "FOUR.TXT   The fourth article",
    "FIVE.TXT   The fifth article",
};
constexpr int kEntryCount = 5;

std::string article(int number) {
    std::string text;
    for (int line = 1; line <= 25; ++line) {
        text += "Article " + std::to_string(number) + ", line " + std::to_string(line) + "\r\n";
    }
    return text;
}

// A magazine of five articles in MAG\, with the title and the directory typed.
void setUp(MemoryPlatform& platform, MemoryFileSystem& files, int missing_article) {
    std::string catalogue = std::to_string(kEntryCount) + "\r\n";
    for (int number = 1; number <= kEntryCount; ++number) {
        const std::string entry = kEntries[number - 1];
        catalogue += entry + "\r\n";
        if (number != missing_article)
            files.addFile("MAG/" + entry.substr(0, entry.find(' ')), article(number));
    }
    files.addFile("MAG/VIEW.DAT", catalogue);
    platform.type(kEnter);
    platform.typeText("mag\\");
    platform.type(kEnter);
}

TEST(ReaderFlow, PagingToTheEndReturnsToTheMenuWithTheHighlightKept) {
    MemoryPlatform platform;
    MemoryFileSystem files;
    MemoryPrinterPort printer;
    setUp(platform, files, 0);
    platform.keepFrames();
    for (int i = 0; i < 3; ++i) platform.type(kDown);
    platform.type(kEnter);                               // opens entry 4
    platform.type(KeyPress::character(key::kCapitalP));  // prints its first page
    platform.type(kEnter);                               // the last page
    platform.type(kEnter);                               // back to the menu
    platform.type(KeyPress::character(key::kSmallQ));

    Viewer viewer(platform, files, printer);
    EXPECT_EQ(viewer.run(), 0);

    EXPECT_EQ(platform.startScreenText(), "");
    EXPECT_EQ(platform.keysLeft(), 0u);
    EXPECT_EQ(files.openFiles(), 0);
    EXPECT_EQ(files.opensSoFar(), 2) << "the catalogue, then one article";
    EXPECT_EQ(viewer.state().selection, 4.0f);
    const auto& frames = platform.frames();
    const bool article_shown = std::any_of(frames.begin(), frames.end(), [](const Framebuffer& f) {
        return rowTrimmed(f, 1) == "Article 4, line 1" && rowTrimmed(f, 24) == "Article 4, line 24";
    });
    EXPECT_TRUE(article_shown);
    ASSERT_EQ(printer.pages().size(), 1u);
    EXPECT_EQ(printer.pages()[0].substr(0, 19), "Article 4, line 1\r\n");

    // The menu as the Q found it: entry 4 in bright white, the others in yellow.
    const Framebuffer& menu = platform.lastFrame();
    for (int row = 1; row <= kEntryCount; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(rowTrimmed(menu, row), kEntries[row - 1]);
        EXPECT_EQ(rowColours(menu, row).find_first_not_of(row == 4 ? ".F" : ".E"),
                  std::string::npos);
    }
}

TEST(ReaderFlow, AnEnterTypedAheadInTheMenuTurnsThePageAtOnce) {
    MemoryPlatform platform;
    MemoryFileSystem files;
    MemoryPrinterPort printer;
    setUp(platform, files, 0);
    platform.keepFrames();
    platform.typeTogether({kEnter, kEnter});  // opens entry 1, and the second Enter is waiting
    platform.type(kEnter);                    // leaves the last page
    platform.type(KeyPress::character(key::kSmallQ));

    EXPECT_EQ(Viewer(platform, files, printer).run(), 0);

    const auto& frames = platform.frames();
    const auto last_page = std::find_if(frames.begin(), frames.end(), [](const Framebuffer& f) {
        return rowTrimmed(f, 1) == "Article 1, line 25";
    });
    ASSERT_NE(last_page, frames.end());
    EXPECT_EQ(rowTrimmed(*(last_page - 1), 1), "Article 1, line 1")
        << "the first page was shown once before the waiting Enter turned it";
    EXPECT_EQ(platform.keysLeft(), 0u);
}

TEST(ReaderFlow, AMissingArticleIsTheErrorStopWithExitStatus53) {
    MemoryPlatform platform;
    MemoryFileSystem files;
    MemoryPrinterPort printer;
    setUp(platform, files, 2);
    platform.type(kDown);
    platform.type(kEnter);

    EXPECT_EQ(Viewer(platform, files, printer).run(), error::kFileNotFound);

    EXPECT_TRUE(platform.startStateRestored());
    EXPECT_EQ(platform.startScreenText().rfind("\nError 53 at pgm-ctr: ", 0), 0u)
        << platform.startScreenText();
    EXPECT_EQ(files.openFiles(), 0);
    EXPECT_EQ(platform.keysLeft(), 0u);
}

}  // namespace
}  // namespace zelk
