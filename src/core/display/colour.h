#pragma once

#include <array>
#include <cstdint>

namespace zelk {

// Indices of the standard 16-colour VGA palette. The palette itself is never changed.
namespace colour {
inline constexpr int kBlack = 0;
inline constexpr int kLightGrey = 7;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kBrightWhite = 15;
inline constexpr int kCount = 16;
// An index is taken modulo the palette's size: only its low four bits count.
inline constexpr int kMask = kCount - 1;
}  // namespace colour

// The palette as 0xRRGGBB, for front ends that show the screen and for pictures of it.
inline constexpr std::array<std::uint32_t, colour::kCount> kVgaPaletteRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

}  // namespace zelk
