#include "platform/window/frame_scaler.h"

#include <algorithm>
#include <cstring>

namespace zelk {

void scaleFrame(const Framebuffer& frame, const PixelOfColour& pixel_of_colour, int scale,
                std::uint8_t* out, std::size_t pitch_bytes) {
    const auto repeat = static_cast<std::size_t>(scale);
    const std::size_t row_bytes = Framebuffer::kWidthPx * repeat * sizeof(std::uint32_t);
    for (int y = 0; y < Framebuffer::kHeightPx; ++y) {
        std::uint8_t* const first_row = out + static_cast<std::size_t>(y) * repeat * pitch_bytes;
        auto* pixel = reinterpret_cast<std::uint32_t*>(first_row);
        for (const std::uint8_t index : frame.row(y)) {
            pixel = std::fill_n(pixel, repeat, pixel_of_colour[index & colour::kMask]);
        }
        for (std::size_t copy = 1; copy < repeat; ++copy) {
            std::memcpy(first_row + copy * pitch_bytes, first_row, row_bytes);
        }
    }
}

}  // namespace zelk
