/*
 * Checks a Console's text output, cursor, colours, delays and keyboard reading on an in-memory
 * platform. The fixture opens the console; a test then places the cursor, writes, and reads the
 * framebuffer back as text, colours or pixels. Several tests turn on the pending wrap: after a
 * full bottom row the cursor reports row 30, column 1 while the scroll still waits for the next
 * write or line end. Rows and columns count from 1 on a grid of 30 by 80 cells, pixels from 0 on a
 * screen of 640 by 480.
 */
#include "core/console/console.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/display/colour.h"
#include "core/display/font.h"
#include "core/errors/error_number.h"
#include "core/errors/location.h"
#include "platform/memory/memory_platform.h"
#include "support/expect_fatal.h"
#include "support/screen_reader.h"

namespace zelk {
namespace {

using testing::expectFatal;
using testing::rowColours;
using testing::rowTrimmed;

// A text of the given length whose letters run A to Z over and over, so each row reads back
// as something recognisable.
std::string letters(int length, char first = 'A') {
    std::string text;
    // 80 letters are three alphabets plus A and B, so the 81st is 'C'. Only a first letter of 'A'
    // keeps the run inside A to Z, because up to 25 is added to it.
    for (int i = 0; i < length; ++i) text.push_back(static_cast<char>(first + i % 26));
    return text;
}

// True when the cell shows exactly the glyph of the code in the colour on black.
bool cellShows(const Framebuffer& frame, int row, int column, unsigned char code, int colour) {
    const Glyph& glyph = fontGlyphs()[code];
    // Cells count from 1 and pixels from 0, so row 2, column 3 starts at pixel (16, 16). Bit 7 of
    // a glyph line is its leftmost pixel. The background is compared too, so a leftover pixel
    // between the strokes fails the cell.
    for (int line = 0; line < grid::kCellHeightPx; ++line) {
        for (int bit = 0; bit < grid::kCellWidthPx; ++bit) {
            const bool ink = (glyph[static_cast<std::size_t>(line)] & (0x80 >> bit)) != 0;
            const int pixel = frame.at((column - 1) * grid::kCellWidthPx + bit,
                                       (row - 1) * grid::kCellHeightPx + line);
            if (pixel != (ink ? colour : colour::kBlack)) return false;
        }
    }
    return true;
}

// GoogleTest builds a new fixture object for each test, so no cursor, colour, picture or queued
// key carries over from another one.
class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override { console_.open(); }

    const Framebuffer& frame() const { return console_.framebuffer(); }

    // Covers the whole screen with pixels of every colour, not aligned to cells, so that a
    // test sees any pixel that moves the wrong way.
    void paintNoise() {
        std::mt19937 random(1234);
        std::vector<std::uint8_t> colours(Framebuffer::kWidthPx * Framebuffer::kHeightPx);
        for (auto& colour : colours) colour = static_cast<std::uint8_t>(random() % 16);
        // The block is XORed in, so the screen has to be black, with all bits 0, for the colours
        // to arrive unchanged. Clearing also homes the cursor, so callers place it afterwards.
        console_.clear();
        console_.xorBlock(0, 0,
                          ScreenBlock(Framebuffer::kWidthPx, Framebuffer::kHeightPx, colours));
    }

    // The default makes a plain call also assert that no scroll is waiting, since row 30, column 1
    // alone does not tell a fresh bottom row from a full one.
    void expectCursor(int row, int column, bool pending = false) {
        EXPECT_EQ(console_.row(), row);
        EXPECT_EQ(console_.column(), column);
        EXPECT_EQ(console_.wrapPending(), pending);
    }

    // Declared before console_, which is constructed from it: members are built in declaration
    // order and destroyed in reverse, so the platform outlives the console.
    MemoryPlatform platform_;
    Console console_{platform_};
};

TEST_F(ConsoleTest, OpenGivesBlackScreenHomeCursorAndBrightWhite) {
    EXPECT_TRUE(platform_.displayOpen());
    EXPECT_TRUE(testing::allPixels(frame(), 0, 0, 639, 479, colour::kBlack));
    expectCursor(1, 1);
    EXPECT_EQ(console_.currentColour(), colour::kBrightWhite);
}

// Negative values count by their two's complement bits: -1 has the low four set and gives 15, -16
// has them clear and gives 0. 30 is 16 + 14 and gives 14.
TEST_F(ConsoleTest, SetColourKeepsTheLowFourBits) {
    const struct {
        int value;
        int colour;
    } cases[] = {{0, 0}, {7, 7}, {15, 15}, {16, 0}, {30, 14}, {-1, 15}, {-16, 0}, {32767, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        console_.setColour(c.value);
        EXPECT_EQ(console_.currentColour(), c.colour);
    }
}

TEST_F(ConsoleTest, MoveToAcceptsOnlyTheGrid) {
    const struct {
        int row;
        int column;
        bool accepted;
    } cases[] = {
        {31, 1, false},  {0, 5, false},   {1, 81, false}, {1, 0, false}, {-1, 1, false},
        {256, 1, false}, {1, 256, false}, {30, 80, true}, {1, 1, true},  {15, 40, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "row " << c.row << " column " << c.column);
        // A known start away from the targets: after a refused move the cursor must still stand
        // here, so a valid row must not be stored when the column is bad.
        console_.moveTo(2, 2);
        if (c.accepted) {
            console_.moveTo(c.row, c.column);
            expectCursor(c.row, c.column);
        } else {
            expectFatal([&] { console_.moveTo(c.row, c.column); }, error::kIllegalFunctionCall,
                        location::kConsoleMoveTo);
            expectCursor(2, 2);
        }
    }
}

// 80 bytes fill row 5 and leave the cursor at the start of row 6 at once; the line end then
// skips row 6, which keeps what it showed. 81 bytes put their last byte on row 6.
TEST_F(ConsoleTest, FullRowBelowTheBottomSkipsTheNextRowUntouched) {
    const struct {
        int length;
        std::string row5;
        std::string row6;
    } cases[] = {
        {80, letters(80), "MARK6"},
        {81, letters(80), "CARK6"},  // byte 81 is the 'C' after A..Z three times and A..B
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        console_.clear();
        console_.moveTo(6, 1);
        console_.write("MARK6");
        console_.moveTo(7, 1);
        console_.write("MARK7");
        console_.moveTo(5, 1);
        console_.write(letters(c.length));
        expectCursor(6, c.length - 80 + 1);
        console_.endLine();
        expectCursor(7, 1);
        console_.write("next");
        EXPECT_EQ(rowTrimmed(frame(), 5), c.row5);
        EXPECT_EQ(rowTrimmed(frame(), 6), c.row6);
        EXPECT_EQ(rowTrimmed(frame(), 7), "next7");
    }
}

TEST_F(ConsoleTest, FullBottomRowWaitsToScrollUntilTheLineEnd) {
    console_.moveTo(29, 1);
    console_.write("ROW29");
    console_.moveTo(30, 1);
    console_.write(letters(80));
    expectCursor(30, 1, true);
    EXPECT_EQ(rowTrimmed(frame(), 29), "ROW29");
    EXPECT_EQ(rowTrimmed(frame(), 30), letters(80));

    console_.endLine();  // the pending scroll, then the line end's own
    expectCursor(30, 1);
    // Two scrolls take row 29 to 27 and row 30 to 28; a single one would leave them on 28 and 29.
    EXPECT_EQ(rowTrimmed(frame(), 27), "ROW29");
    EXPECT_EQ(rowTrimmed(frame(), 28), letters(80));
    EXPECT_EQ(rowTrimmed(frame(), 29), "");
    EXPECT_EQ(rowTrimmed(frame(), 30), "");
}

TEST_F(ConsoleTest, EightyOneBytesOnTheBottomRowScrollOnceDuringTheWrite) {
    console_.moveTo(29, 1);
    console_.write("ROW29");
    console_.moveTo(30, 1);
    console_.write(letters(81));
    expectCursor(30, 2);
    EXPECT_EQ(rowTrimmed(frame(), 28), "ROW29");
    EXPECT_EQ(rowTrimmed(frame(), 29), letters(80));
    EXPECT_EQ(rowTrimmed(frame(), 30), "C");
}

TEST_F(ConsoleTest, PendingWrapScrollsOnTheNextWriteWithoutTheFitRule) {
    console_.moveTo(30, 1);
    console_.write(letters(80));
    console_.write("");  // an empty text does nothing, not even the waiting scroll
    expectCursor(30, 1, true);
    EXPECT_EQ(rowTrimmed(frame(), 30), letters(80));

    console_.write("xyz");
    expectCursor(30, 4);
    // The waiting scroll happens once, before the 'x'. A further line end would put the letters on
    // row 28 and leave row 29 empty.
    EXPECT_EQ(rowTrimmed(frame(), 29), letters(80));
    EXPECT_EQ(rowTrimmed(frame(), 30), "xyz");
}

TEST_F(ConsoleTest, ShortTextThatWouldNotFitStartsOnTheNextRow) {
    const struct {
        int column;
        int length;
        int row;  // where the text lands
        int column_after;
    } cases[] = {
        {75, 6, 3, 1},    // exactly fits: ends in column 80, the cursor wraps to row 4
        {75, 7, 4, 8},    // one too many: the whole text moves to row 4
        {1, 80, 3, 1},    // a full row never moves
        {41, 81, 3, 42},  // longer than a row: written where it stands and wrapped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "column " << c.column << " length " << c.length);
        console_.clear();
        console_.moveTo(3, c.column);
        console_.write(letters(c.length));
        // A text that moved starts in column 1. The column of its last byte decides: 75 + 6 - 1 =
        // 80 still fits, 75 + 7 - 1 = 81 does not.
        const int start_column = c.row == 3 ? c.column : 1;
        EXPECT_TRUE(cellShows(frame(), c.row, start_column, 'A', colour::kBrightWhite));
        // The division adds a row once the text reaches the edge: 81 bytes from column 41 give 121
        // / 80 = 1, so the cursor is on row 4.
        EXPECT_EQ(console_.row(), c.row + (start_column + c.length - 1) / 80);
        EXPECT_EQ(console_.column(), c.column_after);
    }
}

// On the bottom row the line end that the fit rule makes is a scroll: what the row held moves
// up, and the text starts the new bottom row.
TEST_F(ConsoleTest, ShortTextThatWouldNotFitTheBottomRowScrollsFirst) {
    // Row 29 tells whether a scroll happened, row 30 what is left at the bottom. With 81 bytes
    // from column 75, 6 fill the row, the scroll follows, and the other 75 leave the cursor in
    // column 76.
    const struct {
        int column;
        int length;
        std::string row29;
        std::string row30;
        int column_after;
        bool pending_after;
    } cases[] = {
        // Ends in column 80: no scroll, and the wrap waits.
        {75, 6, "", "BOTTOM" + std::string(68, ' ') + letters(6), 1, true},
        {75, 7, "BOTTOM", letters(7), 8, false},
        {2, 80, "BOTTOM", letters(80), 1, true},
        // Longer than a row: written where it stands, scrolling once it reaches the edge.
        {75, 81, "BOTTOM" + std::string(68, ' ') + letters(6), letters(81).substr(6), 76, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "column " << c.column << " length " << c.length);
        console_.clear();
        console_.moveTo(30, 1);
        console_.write("BOTTOM");
        console_.moveTo(30, c.column);
        console_.write(letters(c.length));
        EXPECT_EQ(rowTrimmed(frame(), 28), "");
        EXPECT_EQ(rowTrimmed(frame(), 29), c.row29);
        EXPECT_EQ(rowTrimmed(frame(), 30), c.row30);
        expectCursor(30, c.column_after, c.pending_after);
    }
}

TEST_F(ConsoleTest, LineEndOnTheBottomRowMovesEveryPixelUpSixteen) {
    paintNoise();
    const Framebuffer before = frame();
    console_.moveTo(30, 40);
    console_.endLine();
    expectCursor(30, 1);
    for (int y = 0; y < Framebuffer::kHeightPx; ++y) {
        for (int x = 0; x < Framebuffer::kWidthPx; ++x) {
            const int expected = y < 464 ? before.at(x, y + 16) : colour::kBlack;
            if (frame().at(x, y) != expected) {
                // FAIL returns from the test, so a wrong scroll reports its first bad pixel and
                // not up to 307200 of them.
                FAIL() << "pixel (" << x << ", " << y << ") is " << int{frame().at(x, y)}
                       << ", expected " << expected;
            }
        }
    }
}

TEST_F(ConsoleTest, EveryByteIsAGlyphOfOneCell) {
    std::string all;
    for (int code = 0; code < 256; ++code) all.push_back(static_cast<char>(code));
    console_.setColour(colour::kYellow);
    console_.write(all);
    expectCursor(4, 17);  // 256 cells: three full rows and 16 more
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        // The position follows from the code: 80 is the first cell of row 2, and 255 lands at row
        // 1 + 3, column 1 + 15, just before the cursor.
        EXPECT_TRUE(cellShows(frame(), 1 + code / 80, 1 + code % 80,
                              static_cast<unsigned char>(code), colour::kYellow));
    }

    // Control bytes in the middle of a line move the cursor one cell each and nothing else.
    console_.moveTo(10, 1);
    console_.write(std::string("a\tb\r\nc\a\bd\x1b", 10));
    expectCursor(10, 11);
    EXPECT_EQ(rowTrimmed(frame(), 10), "a\tb\r\nc\a\bd\x1b");
    EXPECT_EQ(rowTrimmed(frame(), 11), "");
}

TEST_F(ConsoleTest, RewriteInAnotherColourLeavesNoOldColour) {
    console_.moveTo(3, 1);
    console_.setColour(colour::kYellow);
    console_.write("Wide entry");
    console_.moveTo(3, 1);
    console_.setColour(colour::kBrightWhite);
    console_.write("Thin  line");
    // The blanks in columns 5 and 6 read as dots. Column 6 held the yellow 'e' of "entry", so a
    // space has to paint its cell black, not merely pass over it.
    EXPECT_EQ(rowColours(frame(), 3).substr(0, 10), "FFFF..FFFF");
    EXPECT_EQ(rowTrimmed(frame(), 3), "Thin  line");
}

TEST_F(ConsoleTest, ClearBlacksEveryPixelWhateverTheColour) {
    paintNoise();
    console_.setColour(colour::kYellow);
    console_.moveTo(30, 1);
    // The full bottom row leaves a wrap pending on top of the noise, so clearing has to drop that
    // state as well, while the chosen colour survives.
    console_.write(letters(80));
    console_.clear();
    EXPECT_TRUE(testing::allPixels(frame(), 0, 0, 639, 479, colour::kBlack));
    expectCursor(1, 1);
    EXPECT_EQ(console_.currentColour(), colour::kYellow);
}

TEST_F(ConsoleTest, InvertCellTurnsAYellowGlyphIntoBlueOnWhiteAndBack) {
    console_.moveTo(2, 3);
    console_.setColour(colour::kYellow);
    console_.write("A");
    console_.moveTo(2, 3);
    const Framebuffer before = frame();

    console_.invertCell();
    expectCursor(2, 3);
    const Glyph& glyph = fontGlyphs()['A'];
    for (int line = 0; line < grid::kCellHeightPx; ++line) {
        for (int bit = 0; bit < grid::kCellWidthPx; ++bit) {
            const bool ink = (glyph[static_cast<std::size_t>(line)] & (0x80 >> bit)) != 0;
            // The four colour bits of a pixel flip: yellow 14 becomes 1, and black 0 becomes 15,
            // bright white. Flipping them again restores the picture, which the second call relies
            // on.
            EXPECT_EQ(frame().at(16 + bit, 16 + line), ink ? 1 : colour::kBrightWhite);
        }
    }
    EXPECT_TRUE(testing::allPixels(frame(), 0, 0, 15, 479, colour::kBlack));
    EXPECT_TRUE(testing::allPixels(frame(), 24, 0, 639, 479, colour::kBlack));
    EXPECT_TRUE(testing::allPixels(frame(), 16, 0, 23, 15, colour::kBlack));
    EXPECT_TRUE(testing::allPixels(frame(), 16, 32, 23, 479, colour::kBlack));

    console_.invertCell();
    EXPECT_EQ(frame(), before);
}

TEST_F(ConsoleTest, InvertCellInPendingWrapMarksTheStartOfTheBottomRow) {
    console_.moveTo(30, 1);
    console_.write(std::string(80, ' '));
    console_.invertCell();
    EXPECT_TRUE(testing::allPixels(frame(), 0, 464, 7, 479, colour::kBrightWhite));
    EXPECT_TRUE(testing::allPixels(frame(), 8, 0, 639, 479, colour::kBlack));
    EXPECT_TRUE(testing::allPixels(frame(), 0, 0, 7, 463, colour::kBlack));
    expectCursor(30, 1, true);
}

TEST_F(ConsoleTest, StepBackGoesOneCellBackAndDrawsNothing) {
    const struct {
        const char* name;
        int row;
        int column;
        bool pending;  // reached by writing a full bottom row
        int row_after;
        int column_after;
    } cases[] = {
        {"mid row", 15, 40, false, 15, 39},      {"row start", 15, 1, false, 14, 80},
        {"pending wrap", 30, 1, true, 30, 80},   {"home", 1, 1, false, 1, 1},
        {"bottom right", 30, 80, false, 30, 79},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        console_.clear();
        console_.moveTo(c.row, c.column);
        // The pending wrap counts as one step past column 80, so stepping back ends it at (30,
        // 80). The "bottom right" case stands in that cell with nothing pending and so goes on to
        // column 79.
        if (c.pending) console_.write(letters(80));
        const Framebuffer before = frame();
        console_.stepBack();
        expectCursor(c.row_after, c.column_after);
        EXPECT_EQ(frame(), before);
    }
}

TEST_F(ConsoleTest, MoveToAndClearEndAPendingWrap) {
    console_.moveTo(30, 1);
    console_.write(letters(80));
    // The cursor already reports (30, 1), yet this move has an effect: it drops the waiting
    // scroll, so the 'x' replaces the 'A' and the row stays at the bottom.
    console_.moveTo(30, 1);
    expectCursor(30, 1);
    console_.write("x");
    EXPECT_EQ(rowTrimmed(frame(), 30), "x" + letters(80).substr(1));

    console_.moveTo(30, 1);
    console_.write(letters(80));
    console_.clear();
    expectCursor(1, 1);
}

TEST_F(ConsoleTest, DelayWaitsTheTicksTheSecondsStandFor) {
    const struct {
        double seconds;
        // A day of 86400 seconds holds 1573040 ticks, about 18.2065 a second, and the product is
        // rounded to the nearest tick: 0.0275 seconds give 0.5007 and wait one, 0.0274 give 0.4989
        // and wait none.
        std::uint64_t ticks;
    } cases[] = {
        {0.0, 0},           {0.03, 1}, {0.0274, 0},  // 0.4989 of a tick
        {0.0275, 1},        {1.0, 18}, {10.0, 182},  // 182.06
        {86400.0, 1573040},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const std::uint64_t start = platform_.ticks();
        console_.delay(c.seconds);
        EXPECT_EQ(platform_.ticks() - start, c.ticks);
    }
}

TEST_F(ConsoleTest, DelayOutsideADayIsError5) {
    // NaN compares false with both bounds, so a range check must ask whether the value is inside,
    // not whether it is below or above. The unchanged tick count shows that the error comes before
    // any waiting.
    const double cases[] = {-1.0, -0.001, 86400.01, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()};
    for (const double seconds : cases) {
        SCOPED_TRACE(seconds);
        const std::uint64_t start = platform_.ticks();
        expectFatal([&] { console_.delay(seconds); }, error::kIllegalFunctionCall,
                    location::kConsoleDelay);
        EXPECT_EQ(platform_.ticks(), start);
    }
}

TEST_F(ConsoleTest, DelayShowsTheFrameFirstAndLeavesKeysQueued) {
    console_.write("slide");
    platform_.typeAtTick(platform_.ticks() + 1, KeyPress::character(key::kEnter));
    console_.delay(0.1);  // two ticks
    EXPECT_EQ(platform_.lastFrame(), frame());
    EXPECT_EQ(console_.pollKey(), KeyPress::character(key::kEnter));
}

TEST_F(ConsoleTest, PollKeyHandsOutKeysInTypingOrder) {
    const KeyPress empty = console_.pollKey();
    EXPECT_EQ(empty.length(), 0);
    EXPECT_EQ(empty.firstCode(), key::kNone);
    EXPECT_EQ(empty.lastCode(), key::kNone);

    platform_.typeAhead(KeyPress::extended(scan::kUp));
    platform_.typeAhead(KeyPress::character(key::kEnter));
    platform_.typeAhead(KeyPress::character(key::kCtrlC));
    platform_.typeAhead(KeyPress::extended(scan::kBreak));
    platform_.typeAhead(KeyPress::character(0xE0));  // the enhanced keyboard's marker
    platform_.typeAhead(KeyPress::character(0xE1));
    // Seven polls follow six keys; the last finds the queue empty. An extended key has length 2,
    // with 0 first and its scan code last, so Up gives 0 and 72. 0xE0 typed as a character reads
    // back as 0 and 0, like Break, while 0xE1 stays a single 225.
    const struct {
        int length;
        int first;
        int last;
    } expected[] = {{2, 0, 72}, {1, 13, 13},   {1, 3, 3},  {2, 0, 0},
                    {2, 0, 0},  {1, 225, 225}, {0, -1, -1}};
    for (const auto& e : expected) {
        const KeyPress key = console_.pollKey();
        SCOPED_TRACE(e.last);
        EXPECT_EQ(key.length(), e.length);
        EXPECT_EQ(key.firstCode(), e.first);
        EXPECT_EQ(key.lastCode(), e.last);
    }
}

// A frame is shown once the program waits, not at each poll of a flush: a screen drawn in
// steps between polls never flashes a half-drawn frame.
TEST_F(ConsoleTest, WaitingForAKeyShowsWhatWasDrawnPollingDoesNot) {
    platform_.keepFrames();
    console_.setColour(colour::kLightRed);
    console_.write("Hello");
    console_.pollKey();
    EXPECT_TRUE(platform_.frames().empty());
    platform_.type(KeyPress::character(key::kEnter));
    EXPECT_EQ(console_.waitForKey(), KeyPress::character(key::kEnter));
    ASSERT_EQ(platform_.frames().size(), 1u);
    EXPECT_EQ(testing::rowTrimmed(platform_.lastFrame(), 1), "Hello");
    EXPECT_EQ(testing::cellColour(platform_.lastFrame(), 1, 1), colour::kLightRed);
}

// What changed since the last frame, and only that, is handed to the host with the frame.
TEST_F(ConsoleTest, EachFrameNamesTheRegionThatChanged) {
    // One key for each of the three waits, as a wait shows a frame and then uses up a key.
    for (int i = 0; i < 3; ++i) platform_.type(KeyPress::character(key::kEnter));
    console_.waitForKey();  // the first frame after opening is whole
    console_.moveTo(3, 5);
    console_.write("AB");
    console_.waitForKey();
    console_.moveTo(30, 1);
    console_.endLine();  // a scroll changes everything
    console_.waitForKey();
    // A region is left, top, right, bottom in pixels, with right and bottom exclusive. "AB" covers
    // columns 5 and 6 of row 3, so x and y both run from 32 to 47 and are given as 32 and 48.
    const std::vector<FrameRegion> expected = {
        FrameRegion::whole(),
        {4 * grid::kCellWidthPx, 2 * grid::kCellHeightPx, 6 * grid::kCellWidthPx,
         3 * grid::kCellHeightPx},
        FrameRegion::whole(),
    };
    EXPECT_EQ(platform_.changedRegions(), expected);
}

TEST(ConsoleOpen, WithoutADisplayIsError5) {
    MemoryPlatform platform;
    // The display must be set to fail before open is called. That rules out the fixture here,
    // because its SetUp would already have opened the console.
    platform.failDisplay();
    Console console(platform);
    expectFatal([&] { console.open(); }, error::kIllegalFunctionCall, location::kConsoleOpen);
    EXPECT_FALSE(platform.displayOpen());
}

}  // namespace
}  // namespace zelk
