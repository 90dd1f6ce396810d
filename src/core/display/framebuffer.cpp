#include "core/display/framebuffer.h"

#include <algorithm>
#include <cstring>

#include "core/display/colour.h"

namespace zelk {

namespace {

constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;

// For each glyph row's bits, its eight pixels as bytes, 0xFF where the bit is set: the leftmost
// pixel (the highest bit) first.
using PixelMask = std::array<std::uint8_t, kGlyphWidthPx>;
constexpr std::array<PixelMask, 256> kPixelMasks = [] {
    std::array<PixelMask, 256> table{};
    for (std::size_t bits = 0; bits < table.size(); ++bits) {
        for (std::size_t bit = 0; bit < kGlyphWidthPx; ++bit) {
            table[bits][bit] = (bits & (0x80u >> bit)) != 0 ? 0xFF : 0x00;
        }
    }
    return table;
}();

}  // namespace

void Framebuffer::fill(std::uint8_t colour) {
    pixels_.fill(colour);
    // All black is any glyph in black; a cell of another colour is no glyph on black.
    cells_.fill(colour == colour::kBlack ? Cell{} : kUnknownCell);
}

void Framebuffer::drawGlyph(int row, int column, std::uint8_t code, std::uint8_t ink) {
    static_assert(kGlyphWidthPx == sizeof(std::uint64_t) && colour::kBlack == 0);
    const Glyph& glyph = fontGlyphs()[code];
    const auto x0 = static_cast<std::size_t>(column * kGlyphWidthPx);
    const int y0 = row * kGlyphHeightPx;
    // A glyph row of eight pixels is written as one word: the ink in every byte, masked by the
    // row's bits spread out to whole bytes. A page of text is thousands of glyphs.
    const std::uint64_t ink_bytes = ink * kEveryByte;
    for (int line = 0; line < kGlyphHeightPx; ++line) {
        std::uint64_t mask = 0;
        std::memcpy(&mask, kPixelMasks[glyph[static_cast<std::size_t>(line)]].data(), sizeof mask);
        const std::uint64_t word = mask & ink_bytes;
        std::memcpy(&pixels_[index(0, y0 + line) + x0], &word, sizeof word);
    }
    cells_[cellIndex(row, column)] = Cell{CellGlyph{code, ink}, true};
}

void Framebuffer::forgetCellRow(int row) {
    const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(cellIndex(row, 0));
    std::fill(first, first + kColumns, kUnknownCell);
}

}  // namespace zelk
