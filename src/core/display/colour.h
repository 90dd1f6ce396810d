#pragma once

#include <array>
#include <cstdint>

#include "core/display/rgb.h"

namespace zelk {

// A colour of the screen: an index of the standard 16-colour VGA palette, of which only the low
// four bits count.
using ColourIndex = int;

namespace colour {
inline constexpr ColourIndex kBlack = 0;
inline constexpr ColourIndex kBlue = 1;
inline constexpr ColourIndex kGreen = 2;
inline constexpr ColourIndex kCyan = 3;
inline constexpr ColourIndex kRed = 4;
inline constexpr ColourIndex kMagenta = 5;
inline constexpr ColourIndex kBrown = 6;
inline constexpr ColourIndex kLightGrey = 7;
inline constexpr ColourIndex kDarkGrey = 8;
inline constexpr ColourIndex kLightBlue = 9;
inline constexpr ColourIndex kLightGreen = 10;
inline constexpr ColourIndex kLightCyan = 11;
inline constexpr ColourIndex kLightRed = 12;
inline constexpr ColourIndex kLightMagenta = 13;
inline constexpr ColourIndex kYellow = 14;
inline constexpr ColourIndex kBrightWhite = 15;
inline constexpr int kCount = 16;
inline constexpr int kMask = kCount - 1;
}  // namespace colour

// The palette itself, never changed, for the hosts that show the screen and for pictures of it.
inline constexpr std::array<Rgb, colour::kCount> kVgaPalette = [] {
    std::array<Rgb, colour::kCount> palette{};
    const auto set = [&palette](ColourIndex colour, Rgb rgb) {
        palette[static_cast<std::size_t>(colour)] = rgb;
    };
    set(colour::kBlack, {0x00, 0x00, 0x00});
    set(colour::kBlue, {0x00, 0x00, 0xAA});
    set(colour::kGreen, {0x00, 0xAA, 0x00});
    set(colour::kCyan, {0x00, 0xAA, 0xAA});
    set(colour::kRed, {0xAA, 0x00, 0x00});
    set(colour::kMagenta, {0xAA, 0x00, 0xAA});
    set(colour::kBrown, {0xAA, 0x55, 0x00});
    set(colour::kLightGrey, {0xAA, 0xAA, 0xAA});
    set(colour::kDarkGrey, {0x55, 0x55, 0x55});
    set(colour::kLightBlue, {0x55, 0x55, 0xFF});
    set(colour::kLightGreen, {0x55, 0xFF, 0x55});
    set(colour::kLightCyan, {0x55, 0xFF, 0xFF});
    set(colour::kLightRed, {0xFF, 0x55, 0x55});
    set(colour::kLightMagenta, {0xFF, 0x55, 0xFF});
    set(colour::kYellow, {0xFF, 0xFF, 0x55});
    set(colour::kBrightWhite, {0xFF, 0xFF, 0xFF});
    return palette;
}();

// The palette packed as 0xRRGGBB, for what takes a colour as one number (a window's pixels, a
// picture's).
inline constexpr std::array<std::uint32_t, colour::kCount> kVgaPaletteRgb = [] {
    std::array<std::uint32_t, colour::kCount> packed{};
    for (std::size_t i = 0; i < packed.size(); ++i) packed[i] = kVgaPalette[i].packed();
    return packed;
}();
static_assert(kVgaPaletteRgb[colour::kBrown] == 0xAA5500);
static_assert(Rgb::unpacked(0xFF55FF) == kVgaPalette[colour::kLightMagenta]);

// The palette entry of a colour of the screen.
constexpr Rgb rgbOf(ColourIndex colour) {
    return kVgaPalette[static_cast<std::size_t>(colour & colour::kMask)];
}

}  // namespace zelk
