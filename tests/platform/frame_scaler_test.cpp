/*
 * Scales a frame of random colour indices by 1, 2 and 3 into a prefilled buffer, then recomputes
 * each buffer pixel from the frame and compares.
 */
#include "platform/window/frame_scaler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace zelk {
namespace {

// Every pixel of the frame becomes an exact scale-by-scale block of its palette colour, and
// nothing beyond the scaled area (the pitch's padding) is touched.
TEST(FrameScaler, EachPixelBecomesAWholeBlockOfItsColour) {
    Framebuffer frame;
    // The fixed seed gives the same frame on every run, so a failure repeats.
    std::mt19937 random(1234);
    for (auto& pixel : frame.pixels()) pixel = static_cast<std::uint8_t>(random() % 16);
    PixelOfColour pixel_of_colour{};
    for (std::size_t i = 0; i < pixel_of_colour.size(); ++i)
        pixel_of_colour[i] = 0xFF000000u | kVgaPaletteRgb[i];

    for (const int scale : {1, 2, 3}) {
        SCOPED_TRACE(scale);
        // Palette entries carry 0xFF in the top byte, so none can equal this filler and pass for
        // an untouched pixel.
        constexpr std::uint32_t kPadding = 0xDEADBEEF;
        const std::size_t row_pixels = Framebuffer::kWidthPx * static_cast<std::size_t>(scale) + 7;
        std::vector<std::uint32_t> window(
            row_pixels * Framebuffer::kHeightPx * static_cast<std::size_t>(scale), kPadding);
        // The pitch is in bytes, while row_pixels counts 32-bit pixels.
        scaleFrame(frame, pixel_of_colour, scale, reinterpret_cast<std::uint8_t*>(window.data()),
                   row_pixels * sizeof(std::uint32_t));
        for (std::size_t y = 0; y < Framebuffer::kHeightPx * static_cast<std::size_t>(scale); ++y) {
            for (std::size_t x = 0; x < row_pixels; ++x) {
                // Integer division undoes the scaling: at scale 3, x of 3, 4 and 5 all expect
                // frame column 1.
                const std::uint32_t expected =
                    x < Framebuffer::kWidthPx * static_cast<std::size_t>(scale)
                        ? pixel_of_colour[frame.at(static_cast<int>(x) / scale,
                                                   static_cast<int>(y) / scale)]
                        : kPadding;
                ASSERT_EQ(window[y * row_pixels + x], expected) << "at " << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace zelk
