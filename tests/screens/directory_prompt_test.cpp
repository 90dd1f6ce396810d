/*
 * Checks the directory prompt on the in-memory platform in three layers: the line editor alone,
 * the cutting of the directory field out of the typed line, and the whole prompt with its
 * catalogue probe and repair screen. Keys are queued on the platform before the prompt runs, so a
 * test has to supply as many as the prompt will wait for; keysLeft then tells whether it took them
 * all. Screens are read back from two places: the platform's last frame is what was shown while a
 * key was awaited, cursor mark included, and the console's framebuffer is the drawing without that
 * mark.
 */
#include "screens/directory_prompt.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/console/console.h"
#include "core/console/viewer_state.h"
#include "core/display/framebuffer.h"
#include "core/input/key_press.h"
#include "core/text/field_rule.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_platform.h"
#include "support/screen_reader.h"

namespace zelk {
namespace {

using testing::rowColours;
using testing::rowText;
using testing::rowTrimmed;

// In the strings from rowColours this colour reads as the hexadecimal digit E and light red, 12,
// as C; a blank cell reads as a dot.
constexpr int kYellow = 14;
constexpr int kLightRed = 12;
constexpr int kFirstLineRow = 14;

KeyPress character(char code) {
    // The cast keeps codes above 7Fh right where char is signed: '\x82' is -126 there and becomes
    // 130.
    return KeyPress::character(static_cast<std::uint8_t>(code));
}

// The cell that differs between the shown frame and the screen as drawn, checked to be that
// cell inverted: the cursor mark while the editor waits.
std::pair<int, int> invertedCell(const Framebuffer& shown, const Framebuffer& drawn) {
    // Rows and columns count from 1, so {0, 0} can stand for "no cell differs". The other special
    // result, {-1, -1}, means a difference that is not exactly one inverted cell.
    std::pair<int, int> found{0, 0};
    for (int row = 1; row <= 30; ++row) {
        for (int column = 1; column <= 80; ++column) {
            bool differs = false;
            bool inverted = true;
            for (int y = (row - 1) * 16; y < row * 16; ++y) {
                for (int x = (column - 1) * 8; x < column * 8; ++x) {
                    differs = differs || shown.at(x, y) != drawn.at(x, y);
                    // Inverting turns colour c into 15 - c, so black 0 becomes 15 and yellow 14
                    // becomes 1. All 128 pixels of the 8 by 16 cell must agree; one that does not
                    // makes the cell a plain difference.
                    inverted = inverted && shown.at(x, y) == 15 - drawn.at(x, y);
                }
            }
            if (!differs) continue;
            // A second differing cell is refused too, so a mark left behind at an old cursor
            // position fails the test.
            if (!inverted || found.first != 0) return {-1, -1};
            found = {row, column};
        }
    }
    return found;
}

struct EditCase {
    std::string name;
    std::vector<KeyPress> keys;
    std::string text;
    int cursor_row;  // where the cursor mark stood while Enter was awaited
    int cursor_column;
};

std::vector<KeyPress> keysOf(std::string_view characters) {
    std::vector<KeyPress> keys;
    for (const char c : characters) keys.push_back(character(c));
    return keys;
}

// Takes the left side by value and returns it, so that a chain such as typed keys, Escape, more
// typed keys builds up one sequence in order.
std::vector<KeyPress> operator+(std::vector<KeyPress> keys, const std::vector<KeyPress>& more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

const KeyPress kBackspace = KeyPress::character(key::kBackspace);
const KeyPress kEscape = KeyPress::character(key::kEscape);
const KeyPress kLeft = KeyPress::extended(scan::kLeft);

TEST(LineEditorTest, KeysGiveTheTypedLineAndTheCursor) {
    const std::string a78(78, 'a');
    const std::string x255(255, 'x');
    // The cursor columns follow from the "? " in columns 1 and 2 of row 14: after n characters the
    // cursor is (n + 2) / 80 rows further down, at column (n + 2) % 80 + 1. Seven characters give
    // column 10, 78 give row 15 column 1, and the full 255 give 257 = 3 * 80 + 17, so row 17
    // column 18. Left deletes just as Backspace does, and keys beyond the limit are dropped
    // without ending the line.
    const std::vector<EditCase> cases = {
        {"plain directory", keysOf("D:\\MAG\\"), "D:\\MAG\\", 14, 10},
        {"Enter at once", {}, "", 14, 3},
        {"backspace", keysOf("ABC") + std::vector{kBackspace}, "AB", 14, 5},
        {"left", keysOf("ABC") + std::vector{kLeft}, "AB", 14, 5},
        {"backspace on the empty line", std::vector{kBackspace, kLeft} + keysOf("X"), "X", 14, 4},
        {"escape then more", keysOf("ABC") + std::vector{kEscape} + keysOf("D"), "D", 14, 4},
        {"escape on the empty line", {kEscape}, "", 14, 3},
        {"wrap after column 80", keysOf(a78), a78, 15, 1},
        {"backspace at column 1", keysOf(a78) + std::vector{kBackspace}, std::string(77, 'a'), 14,
         80},
        {"left at column 1", keysOf(a78 + "b") + std::vector{kLeft, kLeft}, std::string(77, 'a'),
         14, 80},
        {"escape over three rows", keysOf(std::string(170, 'e')) + std::vector{kEscape}, "", 14, 3},
        {"limit of 255", keysOf(x255 + "yz"), x255, 17, 18},
        {"editing at the limit", keysOf(x255 + "y") + std::vector{kBackspace} + keysOf("zz"),
         std::string(254, 'x') + "z", 17, 18},
        {"left and escape at the limit",
         keysOf(x255) + std::vector{kLeft, kLeft, kEscape} + keysOf("ok"), "ok", 14, 5},
        {"tab and ctrl+c are characters", keysOf("A\tB\x03"), "A\tB\x03", 14, 7},
        {"code page 437 character", keysOf("\x82"), "\x82", 14, 4},
        {"code E0 is an extended key and adds code 0", keysOf("\xE0\xE1"), std::string("\0\xE1", 2),
         14, 5},
        {"right and F1 add code 0",
         keysOf("A") +
             std::vector{KeyPress::extended(scan::kRight), KeyPress::extended(scan::kF1)} +
             keysOf("B"),
         std::string("A\0\0B", 4), 14, 7},
        {"other extended keys and ctrl+break add code 0",
         std::vector{KeyPress::extended(scan::kUp), KeyPress::extended(scan::kDelete),
                     KeyPress::extended(scan::kBreak)},
         std::string(3, '\0'), 14, 6},
    };
    for (const EditCase& test : cases) {
        SCOPED_TRACE(test.name);
        MemoryPlatform platform;
        Console console(platform);
        console.open();
        // readTypedLine is called directly, without the question screen that run draws first, so
        // the test sets the starting row and colour itself.
        console.moveTo(kFirstLineRow, 1);
        console.setColour(kYellow);
        for (const KeyPress& key : test.keys) platform.type(key);
        // Enter is not part of the cases' key lists. The frame shown while it is awaited is the
        // one that carries the final cursor position.
        platform.type(character(key::kEnter));
        MemoryFileSystem files;

        EXPECT_EQ(DirectoryPrompt(console, files).readTypedLine(), test.text);

        // The last frame shown is the one that awaited Enter, with the cursor cell inverted.
        EXPECT_EQ(invertedCell(platform.lastFrame(), console.framebuffer()),
                  std::make_pair(test.cursor_row, test.cursor_column));
        // On screen: "? " and the text's glyphs (code 0 blank) in yellow, wrapping at 80.
        std::string shown = "? " + test.text;
        for (char& c : shown) c = c == '\0' ? ' ' : c;
        // Four rows hold the longest line, 2 + 255 = 257 cells. Padding with spaces to 320 also
        // checks that deleted text is gone: the 170 characters taken back by Escape had reached
        // row 16.
        shown.resize(4 * 80, ' ');
        for (int i = 0; i < 4; ++i) {
            const int row = kFirstLineRow + i;
            EXPECT_EQ(rowText(console.framebuffer(), row),
                      shown.substr(80 * static_cast<std::size_t>(i), 80))
                << row;
            // Allows blank cells and yellow ones, in any mix.
            EXPECT_EQ(rowColours(console.framebuffer(), row).find_first_not_of(".E"),
                      std::string::npos)
                << row;
        }
        // Enter ended the line: the cursor stands at column 1 below the text.
        EXPECT_EQ(console.row(), test.cursor_row + 1);
        // The row check above also covers the 78 characters that fill row 14: the cursor already
        // waits at column 1 of row 15, and Enter still moves it on to row 16.
        EXPECT_EQ(console.column(), 1);
        EXPECT_EQ(platform.keysLeft(), 0u);
    }
}

TEST(DirectoryFieldTest, TakesTheFieldFromTheTypedLine) {
    // Leading spaces, tabs and line feeds are skipped, but a carriage return is kept as text. A
    // bare field ends at the first comma and keeps its trailing spaces. A field that opens with a
    // quote ends at the next quote, or at the end of the line if there is none; commas inside it
    // are text and whatever follows it is dropped. A quote further inside a bare field is an
    // ordinary character.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"D:\\MAG\\", "D:\\MAG\\"},
        {"   D:\\MAG\\", "D:\\MAG\\"},
        {" \t\n\t D:\\MAG\\", "D:\\MAG\\"},
        {"D:\\MAG\\   ", "D:\\MAG\\   "},
        {"D:\\MAG\\,EXTRA", "D:\\MAG\\"},
        {"D:\\MAG\\ ,EXTRA", "D:\\MAG\\ "},
        {"  ,EXTRA", ""},
        {"\"D:\\MY MAG, 2\\\"rest", "D:\\MY MAG, 2\\"},
        {"  \"D:\\MAG\\ \"", "D:\\MAG\\ "},
        {"\"D:\\MAG\\", "D:\\MAG\\"},
        {"\"\"D:\\MAG\\", ""},
        {"D:\\\"MAG\"\\", "D:\\\"MAG\"\\"},
        {std::string("A\0B", 3), std::string("A\0B", 3)},
        {"\rD:\\", "\rD:\\"},
        {"", ""},
        {"    ", ""},
        {" \t\n", ""},
    };
    for (const auto& [typed, directory] : cases) {
        SCOPED_TRACE("typed: " + typed);
        EXPECT_EQ(directoryField(typed), directory);
    }
}

class DirectoryPromptTest : public ::testing::Test {
  protected:
    DirectoryPromptTest() {
        // Comes before anything is shown, so that frames().front() is the first frame of the test.
        platform_.keepFrames();
        console_.open();
        files_.addFile("MAG/VIEW.DAT", "1\r\nARTICLE.TXT\r\n");
        // A catalogue without a folder, which is what an empty typed directory finds.
        files_.addFile("VIEW.DAT", "0\r\n");
    }

    // Types one Enter, which is enough only when the catalogue is found; otherwise the repair
    // screen would wait for a second one.
    bool run(std::string_view typed) {
        platform_.typeText(typed);
        platform_.type(character(key::kEnter));
        return DirectoryPrompt(console_, files_).run(state_);
    }

    MemoryPlatform platform_;
    // Built on platform_, which therefore has to be declared first.
    Console console_{platform_};
    MemoryFileSystem files_;
    ViewerState state_;
};

TEST_F(DirectoryPromptTest, AsksForTheDirectoryInYellow) {
    // Starts from a colour other than yellow, so the yellow checked below must have been set by
    // the prompt.
    console_.setColour(13);
    ASSERT_TRUE(run("mag\\"));

    // The screen that awaited the first key: question, form and the line prompt.
    const Framebuffer& waiting = platform_.frames().front();
    // Eleven empty rows put the question in row 12, the form in row 13 and the typed line in row
    // 14.
    EXPECT_EQ(testing::screenText(console_.framebuffer()),
              std::string(11, '\n') + std::string(19, ' ') +
                  "ENTER THE PATH TO YOUR ZELK DIRECTORY\n" + std::string(29, ' ') +
                  "[DRIVE\\PATH\\]\n? mag\\\n");
    EXPECT_EQ(
        rowColours(console_.framebuffer(), 12),
        std::string(19, '.') + "EEEEE.EEE.EEEE.EE.EEEE.EEEE.EEEEEEEEE" + std::string(24, '.'));
    EXPECT_EQ(rowColours(console_.framebuffer(), 13),
              std::string(29, '.') + "EEEEEEEEEEEEE" + std::string(38, '.'));
    // The cursor mark: the blank cell after "? " shown all bright white.
    EXPECT_EQ(rowText(waiting, kFirstLineRow).substr(0, 2), "? ");
    // Column 3 of row 14 covers x 16 to 23 and y 208 to 223. The cell is blank, colour 0, so its
    // inversion is 15 throughout.
    EXPECT_TRUE(testing::allPixels(waiting, 16, 13 * 16, 23, 14 * 16 - 1, 15));
    EXPECT_EQ(state_.magazine_directory, "mag\\");
}

TEST_F(DirectoryPromptTest, ProbesForTheCatalogueAfterTheTypedDirectory) {
    struct ProbeCase {
        std::string typed;
        std::string directory;
        bool found;
    };
    // The directory is the field cut from the typed line, and the probe uses that field: "
    // MAG\,OLD" is found as "MAG\". "MAG" fails because nothing separates it from the catalogue's
    // name.
    const std::vector<ProbeCase> cases = {
        {"MAG\\", "MAG\\", true}, {"  MAG\\,OLD", "MAG\\", true}, {"\"MAG\\\"", "MAG\\", true},
        {"MAG", "MAG", false},    {"MAG\\ ", "MAG\\ ", false},    {"", "", true},
        {"C:\\", "C:\\", false},  {"MAG\\V*", "MAG\\V*", true},   {"MAG\\X*", "MAG\\X*", false},
    };
    for (const ProbeCase& test : cases) {
        SCOPED_TRACE("typed: " + test.typed);
        // A fresh platform and console for each case keep keys and screen contents from carrying
        // over; the fixture lends only its files.
        MemoryPlatform platform;
        Console console(platform);
        console.open();
        platform.typeText(test.typed);
        platform.type(character(key::kEnter));
        if (!test.found) platform.type(character(key::kEnter));
        ViewerState state;

        EXPECT_EQ(DirectoryPrompt(console, files_).run(state), test.found);
        EXPECT_EQ(state.magazine_directory, test.directory);
        EXPECT_EQ(platform.keysLeft(), 0u);
    }
}

TEST_F(DirectoryPromptTest, CodeZeroInTheDirectoryNamesNoFile) {
    platform_.typeText("MAG\\");
    platform_.type(KeyPress::extended(scan::kRight));
    platform_.type(character(key::kEnter));
    platform_.type(character(key::kEnter));

    EXPECT_FALSE(DirectoryPrompt(console_, files_).run(state_));
    // The length is given because the string ends in code 0, which a plain literal would lose.
    EXPECT_EQ(state_.magazine_directory, std::string("MAG\\\0", 5));
}

TEST_F(DirectoryPromptTest, RepairScreenWaitsForEnterOnly) {
    platform_.typeText("MAG");
    platform_.type(character(key::kEnter));
    // Escape and Up do something in the line editor, deleting the line or adding code 0, so they
    // would show if the repair screen still edited text.
    for (const KeyPress key : {character('Q'), character(key::kEscape),
                               KeyPress::extended(scan::kUp), KeyPress::extended(scan::kDown)}) {
        platform_.type(key);
    }
    platform_.type(character(key::kEnter));
    // Must still be queued at the end: it shows that the screen took the first Enter as its end
    // and read no further.
    platform_.type(character('x'));  // after the screen ended

    EXPECT_FALSE(DirectoryPrompt(console_, files_).run(state_));

    EXPECT_EQ(platform_.keysLeft(), 1u) << "the screen ends on the first Enter";
    const Framebuffer& screen = platform_.lastFrame();
    EXPECT_EQ(testing::screenText(screen),
              std::string(11, '\n') + std::string(9, ' ') +
                  "THIS DIRECTORY DOES NOT CONTAIN ALL FILES INCLUDED IN YOUR\n" +
                  std::string(9, ' ') +
                  "ZELK MAGAZINE ZIP FILE.  PLEASE RE-UNZIP THE ORIGINAL FILE.\n" +
                  std::string(27, ' ') + "PRESS [ENTER] TO CONTINUE\n");
    // The three rows of the message must be light red in every cell that holds a character.
    for (const int row : {12, 13, 14}) {
        const std::string text = rowText(screen, row);
        const std::string colours = rowColours(screen, row);
        for (std::size_t i = 0; i < text.size(); ++i) {
            EXPECT_EQ(colours[i], text[i] == ' ' ? '.' : 'C')
                << "row " << row << " column " << i + 1;
        }
    }
    // Equality also means that this screen shows no cursor mark, unlike the line editor, whose
    // last frame differs from the drawing by one inverted cell.
    EXPECT_EQ(console_.framebuffer(), screen) << "the keys changed nothing";
    // Light red stays the current colour after the screen ends, so later text inherits it unless a
    // colour is set first.
    EXPECT_EQ(console_.currentColour(), kLightRed);
}

}  // namespace
}  // namespace zelk
