#include "core/display/font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zelk {
namespace {

bool blank(const Glyph& glyph) {
    for (const auto bits : glyph) {
        if (bits != 0) return false;
    }
    return true;
}

TEST(Font, OnlyTheBlankCodesAreBlank) {
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const bool should_be_blank = code == 0 || code == 0x20 || code == 0xFF;
        EXPECT_EQ(blank(fontGlyphs()[static_cast<std::size_t>(code)]), should_be_blank);
    }
}

// A glyph as a picture: one text line per pixel row, '#' for ink, '.' for the background.
std::vector<std::string> picture(const Glyph& glyph) {
    std::vector<std::string> rows;
    for (const std::uint8_t bits : glyph) {
        std::string row;
        for (int bit = kGlyphWidthPx - 1; bit >= 0; --bit) row += ((bits >> bit) & 1) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// A few glyphs as GNU Unifont draws them: a letter, an accented letter above 127, a PC symbol
// from the control codes, a box corner that must join its neighbours at the cell's edges, and
// a shade whose pattern must tile.
TEST(Font, GlyphsAreTheFontsPictures) {
    const struct {
        int code;
        std::vector<std::string> rows;
    } cases[] = {
        {'A',
         {"........", "........", "........", "........", "...##...", "..#..#..", "..#..#..",
          ".#....#.", ".#....#.", ".######.", ".#....#.", ".#....#.", ".#....#.", ".#....#.",
          "........", "........"}},
        {0x82,  // e acute
         {"........", "........", "....##..", "..##....", "........", "........", "..####..",
          ".#....#.", ".#....#.", ".######.", ".#......", ".#......", ".#....#.", "..####..",
          "........", "........"}},
        {0x01,  // smiling face
         {"........", "........", "........", "........", "..####..", ".#....#.", "#......#",
          "#.#..#.#", "#......#", "#.#..#.#", "#..##..#", ".#....#.", "..####..", "........",
          "........", "........"}},
        {0xC9,  // double-line top-left corner
         {"........", "........", "........", "........", "........", "........", "...#####",
          "...#....", "...#.###", "...#.#..", "...#.#..", "...#.#..", "...#.#..", "...#.#..",
          "...#.#..", "...#.#.."}},
        {0xB0,  // light shade
         {"#...#...", "..#...#.", "#...#...", "..#...#.", "#...#...", "..#...#.", "#...#...",
          "..#...#.", "#...#...", "..#...#.", "#...#...", "..#...#.", "#...#...", "..#...#.",
          "#...#...", "..#...#."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(picture(fontGlyphs()[static_cast<std::size_t>(c.code)]), c.rows);
    }
}

}  // namespace
}  // namespace zelk
