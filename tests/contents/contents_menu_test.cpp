/*
 * Drives the contents menu with scripted keys on an in-memory platform and compares the screen,
 * the selection and the highlighted row with what they should be. The screen is reduced to a text
 * picture that shows which row is bright white, and a second function builds the expected picture
 * from the entries, the first one shown and the highlighted row. The cases cover wrapping,
 * scrolling, odd entry counts, keys without effect, keys typed ahead and a starting position
 * outside the list. Throughout, the selection equals the first shown entry plus the highlighted
 * row minus 1.
 */
#include "contents/contents_menu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/console/console.h"
#include "core/display/colour.h"
#include "core/input/key_press.h"
#include "platform/memory/memory_platform.h"
#include "support/screen_reader.h"

namespace zelk {
namespace {

const std::string kQuitLine = "[Q] - QUIT ZELK VIEWER";
const KeyPress kDown = KeyPress::extended(scan::kDown);
const KeyPress kUp = KeyPress::extended(scan::kUp);
const KeyPress kEnter = KeyPress::character(key::kEnter);
const KeyPress kSmallQ = KeyPress::character(key::kSmallQ);

// Numbers below 10 get a leading zero, so ARTICLE 01 and ARTICLE 10 have the same length; 100
// simply takes a third digit.
std::string articleName(int index) {
    return std::string("ARTICLE ") + (index < 10 ? "0" : "") + std::to_string(index);
}

// Keys from a string: D is Down, U is Up.
std::vector<KeyPress> arrows(const std::string& keys) {
    std::vector<KeyPress> presses;
    for (const char c : keys) presses.push_back(c == 'D' ? kDown : kUp);
    return presses;
}

// The screen as a person sees it: one line per row down to the last one with text, each row
// marked '*' when all its text is bright white, ' ' when all of it is yellow, '?' otherwise.
std::string picture(const Framebuffer& frame) {
    std::vector<std::string> lines;
    for (int row = 1; row <= grid::kRows; ++row) {
        const std::string text = testing::rowTrimmed(frame, row);
        const std::string colours = testing::rowColours(frame, row);
        bool white = false;
        bool yellow = false;
        bool other = false;
        for (const char c : colours) {
            // A '.' stands for a cell that has no say in the row's colour.
            if (c == '.') continue;
            white = white || c == 'F';
            yellow = yellow || c == 'E';
            other = other || (c != 'F' && c != 'E');
        }
        // An empty row keeps its line but gets no mark, so an empty entry in the middle of the
        // list still holds its place in the picture.
        if (text.empty()) {
            lines.emplace_back();
            continue;
        }
        // A row with both colours gets '?', which expectedPicture does not put before an entry, so
        // a highlight that covers only part of the text fails the comparison.
        const char mark = (other || (white && yellow)) ? '?' : white ? '*' : ' ';
        lines.push_back(mark + text);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string joined;
    for (const std::string& line : lines) joined += line + "\n";
    return joined;
}

// What the menu should show: entries first.. on rows 1 to shown_rows, the highlight on its row,
// the quit line below.
std::string expectedPicture(const std::vector<std::string>& entries, int first, int shown_rows,
                            int highlight_row) {
    std::string text;
    for (int row = 1; row <= shown_rows; ++row) {
        // Row 1 shows entry first: with first 13, row 28 shows entry 13 + 28 - 1 = 40. The text is
        // cut at 80 characters, the width of the screen, and loses its trailing blanks as the
        // picture's rows do.
        std::string entry = entries[static_cast<std::size_t>(first + row - 1)].substr(0, 80);
        while (!entry.empty() && entry.back() == ' ') entry.pop_back();
        // An empty entry has no mark even when it is the highlighted one, in step with picture().
        text += entry.empty() ? "" : (row == highlight_row ? "*" : " ") + entry;
        text += "\n";
    }
    return text + " " + kQuitLine + "\n";
}

// One menu on the in-memory platform, with a catalogue as the load leaves it.
struct Menu {
    // The count and the number of filled entries are separate, so that a test can give a
    // fractional count or fill entries that the count does not cover.
    Menu(float count, int filled_entries) {
        console.open();
        state.entry_count = count;
        for (int i = 1; i <= filled_entries; ++i) {
            state.entries[static_cast<std::size_t>(i)] = articleName(i);
        }
    }

    MenuChoice run(const std::vector<KeyPress>& keys) {
        // Keys given to type() are still there after the menu has dropped what was typed ahead;
        // typeAhead() is for keys that this flush should meet.
        for (const KeyPress& key : keys) platform.type(key);
        return ContentsMenu(console).run(state);
    }
    std::string screen() const { return picture(console.framebuffer()); }
    std::vector<std::string> entries() const {
        return {state.entries.begin(), state.entries.end()};
    }

    // The console is built on the platform, so the platform must be declared before it.
    MemoryPlatform platform;
    Console console{platform};
    ViewerState state;
};

// Three entries and the quit line take rows 1 to 4, and the line end after the quit line leaves
// the cursor at the start of row 5.
TEST(ContentsMenu, FirstDrawListsTheEntriesWithTheFirstHighlighted) {
    Menu menu(3.0f, 3);
    EXPECT_EQ(menu.run({kSmallQ}), MenuChoice::Quit);
    EXPECT_EQ(menu.screen(),
              "*ARTICLE 01\n"
              " ARTICLE 02\n"
              " ARTICLE 03\n"
              " [Q] - QUIT ZELK VIEWER\n");
    // The quit line was the last text, followed by its line end.
    EXPECT_EQ(menu.console.row(), 5);
    EXPECT_EQ(menu.console.column(), 1);
    EXPECT_EQ(menu.console.currentColour(), colour::kYellow);
    EXPECT_EQ(menu.state.selection, 1.0f);
    EXPECT_EQ(menu.state.menu_row, 1.0f);
}

TEST(ContentsMenu, DownAndUpMoveTheHighlightAndWrapAround) {
    // 28 entries are the most that are shown without scrolling, and 1 is the list where a step
    // leads back to the same entry.
    for (const int count : {1, 3, 28}) {
        for (const char direction : {'D', 'U'}) {
            // Going up to count + 1 presses takes the highlight once round the list and one step
            // further.
            for (int presses = 0; presses <= count + 1; ++presses) {
                SCOPED_TRACE(std::to_string(count) + " entries, " + std::to_string(presses) +
                             " x " + direction);
                Menu menu(static_cast<float>(count), count);
                std::vector<KeyPress> keys =
                    arrows(std::string(static_cast<std::size_t>(presses), direction));
                keys.push_back(kEnter);
                ASSERT_EQ(menu.run(keys), MenuChoice::OpenArticle);
                const int steps = presses % count;
                // With 3 entries and 4 presses, steps is 1: Down ends on 1 + 1 = 2 and Up on 1 +
                // (3 - 1) % 3 = 3. The outer remainder matters when steps is 0, where Up must end
                // on 1 and not on 4.
                const int expected = direction == 'D' ? 1 + steps : 1 + (count - steps) % count;
                EXPECT_EQ(menu.state.selection, static_cast<float>(expected));
                EXPECT_EQ(menu.state.menu_row, static_cast<float>(expected));
                EXPECT_EQ(menu.screen(), expectedPicture(menu.entries(), 1, count, expected));
            }
        }
    }
}

TEST(ContentsMenu, AnEmptyCatalogueShowsOnlyTheQuitLine) {
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kInfinity = std::numeric_limits<float>::infinity();
    // None of these counts reaches 1, so there is no entry to show; NaN is among them because it
    // fails every ordering comparison.
    for (const float count : {0.0f, 0.99f, -0.3f, -0.5f, -2.0f, -1e30f, -kInfinity, kNaN}) {
        SCOPED_TRACE("entry count " + std::to_string(count));
        Menu menu(count, 3);  // entries that the count does not cover are never shown
        // Enter comes before the final Q, so the result Quit and the empty key queue show that
        // Enter opens nothing when the list is empty.
        EXPECT_EQ(menu.run({kUp, kDown, kEnter, kUp, KeyPress::character(key::kCapitalQ)}),
                  MenuChoice::Quit);
        EXPECT_EQ(menu.platform.keysLeft(), 0u);
        EXPECT_EQ(menu.screen(), " " + kQuitLine + "\n");
        EXPECT_EQ(menu.state.selection, 1.0f);
        EXPECT_EQ(menu.state.menu_row, 1.0f);
    }
}

TEST(ContentsMenu, AFractionalCountListsTheWholeEntriesAndStaysWhole) {
    struct Case {
        std::string keys;
        int highlight;
    };
    // Up from entry 1 wraps to 2, the last whole entry, and not to 2.5. The longer runs of Up show
    // that no fraction creeps into the selection afterwards: "UU" is back on 1 and "UUU" on 2.
    const std::vector<Case> cases = {{"", 1},  {"U", 2},  {"UU", 1}, {"UUU", 2},
                                     {"D", 2}, {"DD", 1}, {"DU", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("keys " + c.keys);
        Menu menu(2.5f, 3);
        std::vector<KeyPress> keys = arrows(c.keys);
        keys.push_back(kEnter);
        ASSERT_EQ(menu.run(keys), MenuChoice::OpenArticle);
        EXPECT_EQ(menu.state.selection, static_cast<float>(c.highlight));
        EXPECT_EQ(menu.state.menu_row, static_cast<float>(c.highlight));
        EXPECT_EQ(menu.state.entry_count, 2.5f);
        EXPECT_EQ(menu.screen(), expectedPicture(menu.entries(), 1, 2, c.highlight));
    }
}

TEST(ContentsMenu, LongCataloguesScrollByWholeRowsAndComeBackAsLeft) {
    struct Case {
        int count;
        std::string keys;
        int first_shown;
        int highlight_row;
    };
    // The list scrolls only when the highlight would leave the 28 rows. With 40 entries, 30 Downs
    // reach entry 31 on row 28, so the first shown is 31 - 28 + 1 = 4. Then 27 Ups climb to row 1
    // without scrolling, and the 28th brings entry 3 into view. Wrapping up from entry 1 shows the
    // end of the list: 40 - 28 + 1 = 13 comes first.
    const std::vector<Case> cases = {
        {29, "", 1, 1},
        {29, "U", 2, 28},
        {29, "UD", 1, 1},
        {29, std::string(27, 'D'), 1, 28},
        {29, std::string(28, 'D'), 2, 28},
        {29, std::string(28, 'D') + "U", 2, 27},
        {40, std::string(30, 'D'), 4, 28},
        {40, std::string(30, 'D') + std::string(27, 'U'), 4, 1},
        {40, std::string(30, 'D') + std::string(28, 'U'), 3, 1},
        {40, "U", 13, 28},
        {40, "UD", 1, 1},
        {40, "UU", 13, 27},
        {100, "U", 73, 28},
        {100, std::string(28, 'U'), 73, 1},
        {100, std::string(29, 'U'), 72, 1},
        {100, std::string(29, 'U') + "D", 72, 2},
        {100, std::string(99, 'D'), 73, 28},
        {100, std::string(100, 'D'), 1, 1},
        {100, std::string(50, 'D') + std::string(10, 'U'), 24, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " entries, keys " + c.keys);
        Menu menu(static_cast<float>(c.count), c.count);
        std::vector<KeyPress> keys = arrows(c.keys);
        keys.push_back(kEnter);
        ASSERT_EQ(menu.run(keys), MenuChoice::OpenArticle);
        const std::string expected =
            expectedPicture(menu.entries(), c.first_shown, 28, c.highlight_row);
        EXPECT_EQ(menu.screen(), expected);
        EXPECT_EQ(menu.state.selection, static_cast<float>(c.first_shown + c.highlight_row - 1));
        EXPECT_EQ(menu.state.menu_row, static_cast<float>(c.highlight_row));

        // An article fills the screen; the next visit brings back the same view.
        menu.console.clear();
        // Rows full of 'x' would show through in the picture wherever the menu failed to clear or
        // redraw the screen.
        for (int row = 1; row < grid::kRows; ++row) menu.console.write(std::string(80, 'x'));
        // The second run has the same state, so the selection and the row left there must be
        // enough to rebuild the view, also where the highlight is in the middle of it.
        EXPECT_EQ(menu.run({kSmallQ}), MenuChoice::Quit);
        EXPECT_EQ(menu.screen(), expected);
        EXPECT_EQ(menu.console.row(), 30);  // the quit line's line end did not scroll
    }
}

TEST(ContentsMenu, EachEntryKeepsItsRowWhateverItsLength) {
    for (int presses = 0; presses <= 6; ++presses) {
        SCOPED_TRACE(std::to_string(presses) + " x Down");
        Menu menu(6.0f, 6);
        // Entry 2 is too long for a row by 5 characters, and entry 4 fills its row exactly, where
        // a line end after the last column could push the following entries down by one. Entry 5
        // is empty and must still take up a row.
        menu.state.entries[2] = "LONG.TXT " + std::string(76, 'y');  // 85 characters
        menu.state.entries[4] = "FULL.TXT " + std::string(71, 'z');  // exactly 80
        menu.state.entries[5] = "";
        std::vector<KeyPress> keys = arrows(std::string(static_cast<std::size_t>(presses), 'D'));
        keys.push_back(kEnter);
        ASSERT_EQ(menu.run(keys), MenuChoice::OpenArticle);
        // Six presses come back to row 1, since 1 + 6 % 6 = 1. With four presses the highlight is
        // on the empty entry 5, and no row of the picture is marked.
        EXPECT_EQ(menu.screen(), expectedPicture(menu.entries(), 1, 6, 1 + presses % 6));
    }
}

TEST(ContentsMenu, OnlyTheFourKeysDoAnything) {
    Menu untouched(3.0f, 3);
    // This menu is left at once; its screen is what the other must still show after all the keys
    // without effect.
    untouched.run({kSmallQ});

    Menu menu(3.0f, 3);
    // Several keys share a number with a key that works and differ only in being extended or a
    // character, so a menu that looked at the number alone would move, open or quit here.
    const std::vector<KeyPress> keys = {
        KeyPress::extended(scan::kPageDown),  // scan code 81, the code of capital Q
        KeyPress::extended(scan::kPageUp),
        KeyPress::extended(scan::kLeft),
        KeyPress::extended(scan::kRight),
        KeyPress::extended(scan::kHome),
        KeyPress::extended(scan::kEnd),
        KeyPress::extended(scan::kF1),
        KeyPress::extended(scan::kBreak),
        KeyPress::extended(key::kEnter),   // scan code 13
        KeyPress::character(scan::kDown),  // "P"
        KeyPress::character(scan::kUp),    // "H"
        KeyPress::character(key::kEscape),
        KeyPress::character(key::kTab),
        KeyPress::character(key::kCtrlC),  // an ordinary key, no way out
        KeyPress::character('x'),
        KeyPress::character(key::kSmallQ),
    };
    EXPECT_EQ(menu.run(keys), MenuChoice::Quit);
    EXPECT_EQ(menu.platform.keysLeft(), 0u);  // only the last key ended the menu
    EXPECT_EQ(menu.screen(), untouched.screen());
    EXPECT_EQ(menu.state.selection, 1.0f);
    EXPECT_EQ(menu.state.menu_row, 1.0f);
}

TEST(ContentsMenu, QuitsOnCapitalAndSmallQAndOpensOnEnter) {
    struct Case {
        KeyPress key;
        MenuChoice choice;
    };
    for (const Case& c : {Case{KeyPress::character(key::kCapitalQ), MenuChoice::Quit},
                          Case{kSmallQ, MenuChoice::Quit}, Case{kEnter, MenuChoice::OpenArticle}}) {
        SCOPED_TRACE(c.key.firstCode());
        Menu menu(3.0f, 3);
        // The Up after the deciding key must stay unread: one key left and the selection still on
        // 2 show that the menu returned at once.
        EXPECT_EQ(menu.run({kDown, c.key, kUp}), c.choice);
        EXPECT_EQ(menu.platform.keysLeft(), 1u);
        EXPECT_EQ(menu.state.selection, 2.0f);
    }
}

TEST(ContentsMenu, EnteringDropsTheKeysTypedAhead) {
    Menu menu(3.0f, 3);
    // Had these been read, Down would have moved the selection and Q would have quit before Enter
    // was reached.
    menu.platform.typeAhead(kDown);
    menu.platform.typeAhead(KeyPress::character(key::kCapitalQ));
    EXPECT_EQ(menu.run({kEnter}), MenuChoice::OpenArticle);
    EXPECT_EQ(menu.state.selection, 1.0f);
    EXPECT_EQ(menu.screen(), expectedPicture(menu.entries(), 1, 3, 1));

    // The flush takes exactly a hundred polls: the hundred and first key is read.
    Menu counted(3.0f, 3);
    // If the hundred Downs were obeyed, 100 % 3 = 1 step would remain and the selection would be
    // 2, so a selection of 1 shows that they were dropped. The Enter typed ahead then opens the
    // article, and the small Q is the one key left.
    for (int i = 0; i < 100; ++i) counted.platform.typeAhead(kDown);
    counted.platform.typeAhead(kEnter);
    EXPECT_EQ(counted.run({kSmallQ}), MenuChoice::OpenArticle);
    EXPECT_EQ(counted.state.selection, 1.0f);
    EXPECT_EQ(counted.platform.keysLeft(), 1u);
}

TEST(ContentsMenu, AHighlightFromOutsideTheListIsBroughtOntoIt) {
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float count;
        float selection;
        float menu_row;
        int first_shown;
        int highlight_row;
    };
    // The selection is first brought to a whole entry of the list: 7 of 3 becomes 3, -4 and NaN
    // become 1, and 2.5 becomes 2. The row is kept where the view allows it: entry 20 on row 10
    // starts at 20 - 10 + 1 = 11. Entry 30 on row 10 would start at 21, past the last full view at
    // 13, so it moves to row 30 - 13 + 1 = 18. Entry 5 on row 20 would start before the list, so
    // the view starts at 1 and the row becomes 5.
    const std::vector<Case> cases = {
        {3.0f, 7.0f, 7.0f, 1, 3},      {3.0f, -4.0f, 0.0f, 1, 1},     {3.0f, kNaN, kNaN, 1, 1},
        {3.0f, 2.5f, 2.5f, 1, 2},      {3.0f, 3.0f, 1.0f, 1, 3},      {40.0f, 40.0f, 1.0f, 13, 28},
        {40.0f, 5.0f, 20.0f, 1, 5},    {40.0f, 20.0f, 10.0f, 11, 10}, {40.0f, 30.0f, 10.0f, 13, 18},
        {40.0f, 1e30f, 1e30f, 13, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " entries, selection " +
                     std::to_string(c.selection) + ", row " + std::to_string(c.menu_row));
        Menu menu(c.count, static_cast<int>(c.count));
        menu.state.selection = c.selection;
        menu.state.menu_row = c.menu_row;
        ASSERT_EQ(menu.run({kEnter}), MenuChoice::OpenArticle);
        const int rows = std::min(static_cast<int>(c.count), 28);
        EXPECT_EQ(menu.screen(),
                  expectedPicture(menu.entries(), c.first_shown, rows, c.highlight_row));
        // The corrected values must also be written back to the state, not merely used for
        // drawing.
        EXPECT_EQ(menu.state.selection, static_cast<float>(c.first_shown + c.highlight_row - 1));
        EXPECT_EQ(menu.state.menu_row, static_cast<float>(c.highlight_row));
    }
}

}  // namespace
}  // namespace zelk
