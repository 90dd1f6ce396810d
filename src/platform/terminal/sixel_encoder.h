#pragma once

#include <cstdint>
#include <string>

#include "core/display/framebuffer.h"

namespace zelk {

// The frame as a sixel image: the 16 VGA colours as colour registers, each pixel scaled up to a
// square of whole terminal pixels, one band of rows or the whole frame.
class SixelEncoder {
  public:
    // The DCS sequence that draws frame rows [top_px, bottom_px), full width, at the scale, with
    // its top-left corner at the terminal's cursor.
    static std::string encode(const Framebuffer& frame, int top_px, int bottom_px, int scale);

    // Sixel colours are percents: the one whose value the terminal shows nearest to the channel
    // (0 to 255), as round(percent * 255 / 100).
    static int percentOf(std::uint8_t channel);
};

}  // namespace zelk
