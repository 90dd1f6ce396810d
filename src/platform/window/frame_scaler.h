#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/colour.h"
#include "core/framebuffer.h"

namespace zelk {

// The 32-bit pixel value of each palette colour in the window's own pixel format.
using PixelOfColour = std::array<std::uint32_t, colour::kCount>;

// Writes the frame into 32-bit pixels at a whole-number scale, nearest neighbour: each pixel
// repeated scale times across and each widened row copied scale times down. out points at the
// top-left pixel of the 640*scale by 480*scale area; pitch_bytes is the length of a row there.
void scaleFrame(const Framebuffer& frame, const PixelOfColour& pixel_of_colour, int scale,
                std::uint8_t* out, std::size_t pitch_bytes);

}  // namespace zelk
