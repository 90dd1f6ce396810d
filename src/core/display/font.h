#pragma once

#include <array>
#include <cstdint>

namespace zelk {

inline constexpr int kGlyphWidthPx = 8;
inline constexpr int kGlyphHeightPx = 16;

// One 8 by 16 glyph: a byte per pixel row, the leftmost pixel in the most significant bit.
using Glyph = std::array<std::uint8_t, kGlyphHeightPx>;

// The glyphs of all 256 codes of code page 437: the IBM PC's VGA 8x16 font, made at build time
// from libansilove's (tools/vga_font/).
const std::array<Glyph, 256>& fontGlyphs();

}  // namespace zelk
