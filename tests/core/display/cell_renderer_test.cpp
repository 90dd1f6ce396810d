#include "core/display/cell_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "core/console/console.h"
#include "core/console/viewer_state.h"
#include "core/display/font.h"
#include "core/input/key_press.h"
#include "platform/memory/memory_platform.h"
#include "screens/title_animation.h"
#include "support/scripted_run.h"

namespace zelk {
namespace {

constexpr int kYellow = 14;
constexpr int kBrightWhite = 15;
constexpr int kLightRed = 12;
constexpr int kLightMagenta = 13;

// A row of cells (0 to 29) as text, one byte a cell, its end trimmed.
std::string rowText(const CellGrid& cells, int row) {
    std::string text;
    for (int column = 0; column < kCellColumns; ++column) {
        text += static_cast<char>(cells[cellIndex(row, column)].code);
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// How many cells show something other than a blank on black.
int nonBlankCells(const CellGrid& cells) {
    int count = 0;
    for (const TextCell& cell : cells) {
        if (cell != TextCell{TextCell::kBlank, 0, 0}) ++count;
    }
    return count;
}

CellGrid render(const Framebuffer& frame) {
    CellGrid cells;
    CellRenderer().render(frame, FrameRegion::whole(), cells);
    return cells;
}

class CellRendererTest : public ::testing::Test {
  protected:
    void SetUp() override {
        console_.recordStartState();
        console_.open();
    }

    MemoryPlatform platform_;
    Console console_{platform_};
};

TEST_F(CellRendererTest, TextOnTheGridReadsBackAsItsCodesAndColours) {
    console_.moveTo(3, 5);
    console_.setColour(kYellow);
    console_.write("Hello \xC9\xCD\xBB\x01\x7F\xDB");
    console_.moveTo(30, 80);
    console_.setColour(kBrightWhite);
    console_.write("\xB0");
    const CellGrid cells = render(console_.framebuffer());

    EXPECT_EQ(rowText(cells, 2), "    Hello \xC9\xCD\xBB\x01\x7F\xDB");
    EXPECT_EQ(cells[cellIndex(2, 4)], (TextCell{'H', kYellow, 0}));
    EXPECT_EQ(cells[cellIndex(2, 15)], (TextCell{0xDB, kYellow, 0}));
    EXPECT_EQ(cells[cellIndex(29, 79)], (TextCell{0xB0, kBrightWhite, 0}));
    EXPECT_EQ(nonBlankCells(cells), 12);
}

// Every code in every colour: each cell reads back as a code whose glyph is the one drawn (codes
// whose glyphs look alike read as the same one; the full block too, so that it is sent as a
// character), and a glyph that leaves its cell empty as a blank; the same whether the frame
// knows its cells or not.
TEST_F(CellRendererTest, EveryGlyphInEveryColourReadsBackAsThatGlyph) {
    const auto& glyphs = fontGlyphs();
    for (int colour = 1; colour < 16; ++colour) {
        SCOPED_TRACE(colour);
        console_.setColour(colour);
        for (int code = 0; code < 256; ++code) {
            console_.moveTo(1 + code / kCellColumns, 1 + code % kCellColumns);
            const char byte = static_cast<char>(code);
            console_.write(std::string_view(&byte, 1));
        }
        // As the console drew it, and from its pixels alone.
        Framebuffer pixels_only = console_.framebuffer();
        static_cast<void>(pixels_only.pixels());
        const CellGrid known = render(console_.framebuffer());
        const CellGrid read = render(pixels_only);
        for (int code = 0; code < 256; ++code) {
            const std::size_t index = cellIndex(code / kCellColumns, code % kCellColumns);
            EXPECT_EQ(known[index], read[index]) << code;
            const TextCell& cell = read[index];
            const Glyph& drawn = glyphs[static_cast<std::size_t>(code)];
            const bool empty =
                std::all_of(drawn.begin(), drawn.end(), [](auto r) { return r == 0; });
            if (empty) {
                EXPECT_EQ(cell, (TextCell{TextCell::kBlank, 0, 0})) << code;
                continue;
            }
            EXPECT_EQ(glyphs[cell.code], drawn) << code << " read as " << int{cell.code};
            EXPECT_EQ(cell.foreground, colour) << code;
            EXPECT_EQ(cell.background, 0) << code;
        }
    }
}

TEST_F(CellRendererTest, AnInvertedCellKeepsItsGlyphInTheInvertedColours) {
    console_.moveTo(12, 20);
    console_.setColour(kYellow);
    console_.write("A ");
    console_.moveTo(12, 20);
    console_.invertCell();
    console_.moveTo(12, 21);
    console_.invertCell();
    const CellGrid cells = render(console_.framebuffer());

    // The inverted blank is white all over: the full block.
    EXPECT_EQ(cells[cellIndex(11, 19)], (TextCell{'A', 15 - kYellow, 15}));
    EXPECT_EQ(cells[cellIndex(11, 20)], (TextCell{0xDB, 15, 0}));
}

TEST_F(CellRendererTest, AGlyphWithAStrayPixelShowsTheNearestGlyph) {
    console_.moveTo(5, 10);
    console_.setColour(kYellow);
    console_.write("R");
    Framebuffer frame = console_.framebuffer();
    frame.set(9 * 8 + 7, 4 * 16 + 15, kYellow);
    const CellGrid cells = render(frame);
    EXPECT_EQ(cells[cellIndex(4, 9)], (TextCell{'R', kYellow, 0}));
    EXPECT_EQ(nonBlankCells(cells), 1);
}

// What the frame knows of its cells is only a short cut: every screen of a whole visit (the
// title sliding, the prompt's cursor, the menu, pages of text and box art, the repair screen)
// reads as the same cells as from its pixels alone.
TEST(CellRendererKnownCellsTest, EveryScreenReadsAsItsPixelsDo) {
    const std::string sample = std::string(ZELK_SOURCE_DIR) + "/examples/magazine/";
    testing::ScriptedRun visit(testing::Files::kOnTheHost);
    visit.keepFrames().toTheMenu(sample).down().down().enter().enter().enter();
    visit.down().enter().closeWhenScriptDone();
    ASSERT_EQ(visit.run(), 0);
    testing::ScriptedRun repair(testing::Files::kOnTheHost);
    repair.keepFrames().toTheMenu(std::string(ZELK_SOURCE_DIR) + "/").closeWhenScriptDone();
    ASSERT_EQ(repair.run(), 0);

    int known_cells = 0;
    for (const testing::ScriptedRun* run : {&visit, &repair}) {
        const auto& frames = run->platform().frames();
        ASSERT_GT(frames.size(), 40u);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            Framebuffer pixels_only = frames[i];
            static_cast<void>(pixels_only.pixels());  // direct access: nothing known any more
            ASSERT_FALSE(pixels_only.cellGlyph(0, 0));
            ASSERT_EQ(render(frames[i]), render(pixels_only));
            for (int row = 0; row < kCellRows; ++row) {
                for (int column = 0; column < kCellColumns; ++column) {
                    if (frames[i].cellGlyph(row, column)) ++known_cells;
                }
            }
        }
    }
    EXPECT_GT(known_cells, 0);
}

// The title slides down by five pixels a tick, never on the grid: in cells it must show whole
// at every step, in the row nearest to where it is, and so move down row by row.
TEST(CellRendererTitleTest, TheSlidingTitleShowsWholeInTheNearestRowAtEveryStep) {
    MemoryPlatform platform;
    platform.keepFrames();
    platform.type(KeyPress::character(key::kEnter));
    Console console(platform);
    console.recordStartState();
    console.open();
    ViewerState state;
    TitleAnimation(console).run(state);

    const auto& frames = platform.frames();
    ASSERT_GE(frames.size(), 36u);
    const std::string title = "ZELK MAGAZINE VIEW";
    int last_row = -1;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const CellGrid cells = render(frames[i]);
        int title_row = -1;
        int lit_rows = 0;
        for (int row = 0; row < kCellRows; ++row) {
            const std::string text = rowText(cells, row);
            if (text.empty()) continue;
            ++lit_rows;
            if (text.find(title) != std::string::npos) title_row = row;
        }
        ASSERT_GE(title_row, 0) << "no whole title";
        EXPECT_EQ(
            cells[cellIndex(title_row, static_cast<int>(rowText(cells, title_row).find('Z')))],
            (TextCell{'Z', kLightRed, 0}));
        EXPECT_GE(title_row, last_row);
        EXPECT_LE(title_row - last_row, 1);
        last_row = title_row;
        if (i + 1 < frames.size()) {
            EXPECT_EQ(lit_rows, 1) << "a trace of the title is left";
        }
    }
    // At rest the glyphs lie 2 pixels right of column 31 and 2 above row 12: they show there.
    const CellGrid rest = render(frames.back());
    EXPECT_EQ(rowText(rest, 11), std::string(30, ' ') + title);
    EXPECT_EQ(rowText(rest, 14), std::string(27, ' ') + "PRESS [ENTER] TO CONTINUE");
    EXPECT_EQ(rest[cellIndex(14, 27)], (TextCell{'P', kLightMagenta, 0}));
}

TEST_F(CellRendererTest, OnlyTheRowsNearTheChangedRegionAreRendered) {
    console_.moveTo(2, 1);
    console_.write("top");
    console_.moveTo(20, 1);
    console_.write("bottom");
    CellGrid cells;
    cells.fill(TextCell{'x', 1, 2});
    CellRenderer().render(console_.framebuffer(), {0, 19 * 16, 640, 20 * 16}, cells);
    EXPECT_EQ(rowText(cells, 1), std::string(80, 'x'));
    EXPECT_EQ(rowText(cells, 19), "bottom");
    EXPECT_EQ(rowText(cells, 18), "");
}

}  // namespace
}  // namespace zelk
