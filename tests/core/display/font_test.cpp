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

// The PC's own zero has a dot in its middle, as the VGA font of the Linux console has it; other
// cards' ROMs slash it. The whole set is checked against ansilove's font elsewhere.
TEST(Font, ZeroIsThePcsDottedZero) {
    const std::vector<std::string> dotted_zero = {"........", "........", "..###...", ".##.##..",
                                                  "##...##.", "##...##.", "##.#.##.", "##.#.##.",
                                                  "##...##.", "##...##.", ".##.##..", "..###...",
                                                  "........", "........", "........", "........"};
    EXPECT_EQ(picture(fontGlyphs()['0']), dotted_zero);
}

}  // namespace
}  // namespace zelk
