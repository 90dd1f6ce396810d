/*
 * Turns a frame of pixels back into text and colours by cutting it into character cells. For text,
 * the shape of each cell is looked up in a table made from the font, and the resulting rows are
 * trimmed and joined into the screen. Colours take a separate path that looks at pixel values and
 * ignores shapes. Rows and columns count from 1, pixels from 0, hence the subtractions.
 */
#include "support/screen_reader.h"

#include <map>

#include "core/display/font.h"

namespace zelk::testing {

namespace {

constexpr int kRows = 30;
constexpr int kColumns = 80;

Glyph cellMask(const Framebuffer& frame, int row, int column) {
    Glyph mask{};
    for (int line = 0; line < kGlyphHeightPx; ++line) {
        for (int bit = 0; bit < kGlyphWidthPx; ++bit) {
            // Every colour but 0 counts as ink, so a glyph on a coloured background fills the
            // whole mask and is not read as its letter.
            if (frame.at((column - 1) * kGlyphWidthPx + bit, (row - 1) * kGlyphHeightPx + line) !=
                0) {
                // The leftmost pixel is the top bit: bit 0 sets 0x80, bit 7 sets 0x01.
                mask[static_cast<std::size_t>(line)] |= static_cast<std::uint8_t>(0x80 >> bit);
            }
        }
    }
    return mask;
}

// Glyph pictures to codes; where two codes look alike, the printable ASCII one wins.
const std::map<Glyph, char>& glyphCodes() {
    static const std::map<Glyph, char> codes = [] {
        std::map<Glyph, char> table;
        const auto& glyphs = fontGlyphs();
        // The order of the two loops matters: emplace keeps the entry already there, so the second
        // loop only adds shapes that no printable code has.
        for (std::size_t code = 32; code < 127; ++code)
            table.emplace(glyphs[code], static_cast<char>(code));
        for (std::size_t code = 0; code < 256; ++code)
            table.emplace(glyphs[code], static_cast<char>(code));
        return table;
    }();
    return codes;
}

}  // namespace

std::string rowText(const Framebuffer& frame, int row) {
    std::string text;
    for (int column = 1; column <= kColumns; ++column) {
        const auto found = glyphCodes().find(cellMask(frame, row, column));
        text.push_back(found == glyphCodes().end() ? kUnknownCell : found->second);
    }
    return text;
}

std::string rowTrimmed(const Framebuffer& frame, int row) {
    std::string text = rowText(frame, row);
    // In a blank row nothing is found, and npos + 1 wraps to 0, so the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string screenText(const Framebuffer& frame) {
    // Only blank rows at the bottom are dropped; one between two texts stays as an empty line, and
    // a blank screen gives an empty text.
    int last = kRows;
    while (last > 0 && rowTrimmed(frame, last).empty()) --last;
    std::string text;
    for (int row = 1; row <= last; ++row) text += rowTrimmed(frame, row) + "\n";
    return text;
}

int cellColour(const Framebuffer& frame, int row, int column) {
    int colour = -1;
    for (int line = 0; line < kGlyphHeightPx; ++line) {
        for (int bit = 0; bit < kGlyphWidthPx; ++bit) {
            const int pixel =
                frame.at((column - 1) * kGlyphWidthPx + bit, (row - 1) * kGlyphHeightPx + line);
            if (pixel == 0) continue;
            if (colour != -1 && colour != pixel) return -2;
            colour = pixel;
        }
    }
    return colour;
}

std::string rowColours(const Framebuffer& frame, int row) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string colours;
    for (int column = 1; column <= kColumns; ++column) {
        const int colour = cellColour(frame, row, column);
        // The index holds for colours 1 to 15; 0 is skipped as background in cellColour.
        colours.push_back(colour == -1 ? '.' : colour == -2 ? '?' : kHex[colour]);
    }
    return colours;
}

bool allPixels(const Framebuffer& frame, int x1_px, int y1_px, int x2_px, int y2_px, int colour) {
    for (int y = y1_px; y <= y2_px; ++y) {
        for (int x = x1_px; x <= x2_px; ++x) {
            if (frame.at(x, y) != colour) return false;
        }
    }
    return true;
}

}  // namespace zelk::testing
