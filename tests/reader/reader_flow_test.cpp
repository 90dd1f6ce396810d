// The pager inside the whole viewer: chosen from the menu, paged to its end, and back to the
// menu with the same entry highlighted.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/files/magazine_files.h"
#include "core/input/key_press.h"
#include "support/screen_reader.h"
#include "support/scripted_run.h"

namespace zelk {
namespace {

using testing::rowColours;
using testing::rowTrimmed;
using testing::ScriptedRun;

const KeyPress kEnter = KeyPress::character(key::kEnter);
constexpr const char* kDirectory = "mag\\";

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
void addMagazine(ScriptedRun& run) {
    std::string catalogue = std::to_string(kEntryCount) + "\r\n";
    for (int number = 1; number <= kEntryCount; ++number) {
        const std::string entry = kEntries[number - 1];
        catalogue += entry + "\r\n";
        run.files().addFile("MAG/" + entry.substr(0, entry.find(' ')), article(number));
    }
    run.files().addFile("MAG/VIEW.DAT", catalogue);
    run.toTheMenu(kDirectory);
}

TEST(ReaderFlow, PagingToTheEndReturnsToTheMenuWithTheHighlightKept) {
    ScriptedRun run;
    addMagazine(run);
    run.keepFrames();
    run.down().down().down().enter();              // opens entry 4
    run.key(KeyPress::character(key::kCapitalP));  // prints its first page
    run.enter();                                   // the last page
    run.enter();                                   // back to the menu
    run.key(KeyPress::character(key::kSmallQ));

    EXPECT_EQ(run.run(), 0);

    EXPECT_EQ(run.report(), "");
    EXPECT_EQ(run.platform().keysLeft(), 0u);
    EXPECT_EQ(run.openFiles(), 0);
    EXPECT_EQ(run.files().opensSoFar(), 2) << "the catalogue, then one article";
    EXPECT_EQ(run.state().selection, 4.0f);
    const auto& frames = run.platform().frames();
    const bool article_shown = std::any_of(frames.begin(), frames.end(), [](const Framebuffer& f) {
        return rowTrimmed(f, 1) == "Article 4, line 1" && rowTrimmed(f, 24) == "Article 4, line 24";
    });
    EXPECT_TRUE(article_shown);
    ASSERT_EQ(run.printer().pages().size(), 1u);
    EXPECT_EQ(run.printer().pages()[0].substr(0, 19), "Article 4, line 1\r\n");

    // The menu as the Q found it: entry 4 in bright white, the others in yellow.
    const Framebuffer& menu = run.screen();
    for (int row = 1; row <= kEntryCount; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(rowTrimmed(menu, row), kEntries[row - 1]);
        EXPECT_EQ(rowColours(menu, row).find_first_not_of(row == 4 ? ".F" : ".E"),
                  std::string::npos);
    }
}

TEST(ReaderFlow, AnEnterTypedAheadInTheMenuTurnsThePageAtOnce) {
    ScriptedRun run;
    addMagazine(run);
    run.keepFrames();
    run.platform().typeTogether({kEnter, kEnter});  // opens entry 1, the second Enter waiting
    run.enter();                                    // leaves the last page
    run.key(KeyPress::character(key::kSmallQ));

    EXPECT_EQ(run.run(), 0);

    const auto& frames = run.platform().frames();
    const auto last_page = std::find_if(frames.begin(), frames.end(), [](const Framebuffer& f) {
        return rowTrimmed(f, 1) == "Article 1, line 25";
    });
    ASSERT_NE(last_page, frames.end());
    EXPECT_EQ(rowTrimmed(*(last_page - 1), 1), "Article 1, line 1")
        << "the first page was shown once before the waiting Enter turned it";
    EXPECT_EQ(run.platform().keysLeft(), 0u);
}

// An entry shorter than the 11 characters of a name is the whole name: nothing is added to it
// on its way from the catalogue to the pager. Beside each article lies a decoy whose name is the
// entry padded with blanks to 11 characters, which a padded name would open, since an exact
// match comes first.
TEST(ReaderFlow, AnEntryShorterThanElevenCharactersNamesItsFileWithItsWholeText) {
    struct Case {
        std::string entry;
        std::string shown;  // the first line of the file it opens
    };
    const std::vector<Case> cases = {
        {"B", "The file B"},
        {"SHORT.TXT", "The file SHORT.TXT"},
        {"TENCHARS.T", "The file TENCHARS.T"},
        // Eleven characters with a blank at the end: the decoy is the file named, which shows
        // that the two can be told apart.
        {"PADDED.TXT Title", "The padded file PADDED.TXT"},
    };
    std::string catalogue = std::to_string(cases.size()) + "\r\n";
    for (const Case& c : cases) catalogue += c.entry + "\r\n";
    for (std::size_t index = 0; index < cases.size(); ++index) {
        SCOPED_TRACE("entry \"" + cases[index].entry + "\"");
        ScriptedRun run;
        run.files().addFile("MAG/VIEW.DAT", catalogue);
        for (const Case& c : cases) {
            const std::string name = c.entry.substr(0, c.entry.find(' '));
            run.files().addFile("MAG/" + name, "The file " + name + "\r\n");
            run.files().addFile(
                "MAG/" + name + std::string(kArticleNameCharacters - name.size(), ' '),
                "The padded file " + name + "\r\n");
        }
        run.toTheMenu(kDirectory);
        for (std::size_t down = 0; down < index; ++down) run.down();
        run.enter();

        EXPECT_EQ(rowTrimmed(run.screenWhenWaiting(), 1), cases[index].shown);
    }
}

}  // namespace
}  // namespace zelk
