#pragma once

#include <cstdint>

namespace zelk {

// A colour as a display shows it, a byte for each of red, green and blue.
struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    // 0xRRGGBB, the form of an XRGB pixel and of a colour written in hex: the one place it is
    // packed and split.
    constexpr std::uint32_t packed() const {
        return static_cast<std::uint32_t>(red) << kRedShift |
               static_cast<std::uint32_t>(green) << kGreenShift | blue;
    }
    static constexpr Rgb unpacked(std::uint32_t packed) {
        return {static_cast<std::uint8_t>(packed >> kRedShift),
                static_cast<std::uint8_t>(packed >> kGreenShift),
                static_cast<std::uint8_t>(packed)};
    }

    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;

  private:
    static constexpr int kRedShift = 16;
    static constexpr int kGreenShift = 8;
};

}  // namespace zelk
