#include "platform/window/frame_scaler.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace zelk {
namespace {

constexpr std::uint32_t kUntouched = 0xDEADBEEF;
// Pixels of padding at the end of every window row, past the picture.
constexpr std::size_t kPaddingPx = 7;

// The picture at the start of a window's pixels, or one pixel into them: rows and picture then
// start at addresses that are no multiple of 16, which a store past the cache needs.
enum class Placement { kAligned, kOffByOnePixel };

struct Window {
    explicit Window(int picture_scale, Placement placement = Placement::kOffByOnePixel)
        : scale(picture_scale),
          offset_px(placement == Placement::kAligned ? 0 : 1),
          row_pixels(placement == Placement::kAligned
                         ? Framebuffer::kWidthPx * static_cast<std::size_t>(scale) + 2 * kChunkPx
                         : Framebuffer::kWidthPx * static_cast<std::size_t>(scale) + kPaddingPx),
          pixels(offset_px + row_pixels * Framebuffer::kHeightPx * static_cast<std::size_t>(scale),
                 kUntouched) {}

    std::uint8_t* picture() { return reinterpret_cast<std::uint8_t*>(pixels.data() + offset_px); }
    std::size_t pitchBytes() const { return row_pixels * sizeof(std::uint32_t); }
    std::uint32_t at(std::size_t x, std::size_t y) const {
        return pixels[offset_px + y * row_pixels + x];
    }

    int scale;
    std::size_t offset_px;
    std::size_t row_pixels;
    std::vector<std::uint32_t> pixels;
};

Framebuffer randomFrame() {
    Framebuffer frame;
    std::mt19937 random(1234);
    for (auto& pixel : frame.pixels()) pixel = static_cast<std::uint8_t>(random() % 16);
    return frame;
}

PixelOfColour opaquePalette() {
    PixelOfColour pixel_of_colour{};
    for (std::size_t i = 0; i < pixel_of_colour.size(); ++i)
        pixel_of_colour[i] = 0xFF000000u | kVgaPaletteRgb[i];
    return pixel_of_colour;
}

// Every pixel of the region becomes an exact scale-by-scale block of its palette colour, and
// not one pixel of the window beyond the scaled region is written: not the rest of the
// picture, not the padding at the end of its rows. Scales 1 to 4 have loops of their own, 5
// takes the loop for any scale.
TEST(FrameScaler, WritesEachPixelOfTheRegionAsAWholeBlockAndNothingElse) {
    const Framebuffer frame = randomFrame();
    const PixelOfColour pixel_of_colour = opaquePalette();
    const FrameRegion whole = FrameRegion::whole();
    struct Case {
        const char* name;
        FrameRegion region;
        FrameRegion written;
    };
    const Case cases[] = {
        {"the whole frame", whole, whole},
        {"two text rows", {0, 16, 640, 48}, {0, 16, 640, 48}},
        {"an odd corner", {3, 5, 10, 9}, {3, 5, 10, 9}},
        {"the last pixel", {639, 479, 640, 480}, {639, 479, 640, 480}},
        {"a region beyond the frame", {600, 470, 700, 500}, {600, 470, 640, 480}},
        {"a region before the frame", {-5, -5, 2, 1}, {0, 0, 2, 1}},
        {"an empty region", {8, 8, 8, 24}, {}},
    };
    for (const int scale : {1, 2, 3, 4, 5}) {
        for (const Case& test : cases) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << ", " << test.name);
            Window window(scale);
            if (test.region == whole) {
                scaleFrame(pixelsOf(frame), pixel_of_colour, scale, window.picture(),
                           window.pitchBytes());
            } else {
                scaleRegion(pixelsOf(frame), test.region, pixel_of_colour, scale, window.picture(),
                            window.pitchBytes());
            }
            const auto s = static_cast<std::size_t>(scale);
            for (std::size_t y = 0; y < Framebuffer::kHeightPx * s; ++y) {
                for (std::size_t x = 0; x < window.row_pixels; ++x) {
                    const int frame_x = static_cast<int>(x / s);
                    const int frame_y = static_cast<int>(y / s);
                    const bool written =
                        x < Framebuffer::kWidthPx * s && frame_x >= test.written.left_px &&
                        frame_x < test.written.right_px && frame_y >= test.written.top_px &&
                        frame_y < test.written.bottom_px;
                    const std::uint32_t expected =
                        written ? pixel_of_colour[frame.at(frame_x, frame_y)] : kUntouched;
                    ASSERT_EQ(window.at(x, y), expected) << "at " << x << "," << y;
                }
            }
        }
    }
}

// The chunks marked in each row, and nothing else: not the chunks beside them, not a chunk past
// the end of a row (a stray bit), not a row past the bottom of the frame. Rows and the picture
// at addresses of multiples of 16 take stores past the cache, others plain ones.
TEST(FrameScaler, WritesTheMarkedChunksOfEachRowAndNothingElse) {
    const Framebuffer frame = randomFrame();
    const PixelOfColour pixel_of_colour = opaquePalette();
    constexpr int kTopPx = 470;
    std::vector<ChunkMask> rows(12);         // the last two are past the frame's bottom row
    rows[0] = {1u, 0u};                      // the first chunk
    rows[3] = {0b1110u << 20, 0u};           // a run in the middle
    rows[4] = {std::uint64_t{1} << 63, 1u};  // a run across the two words
    rows[9] = {0u, std::uint64_t{1} << 15 | std::uint64_t{1} << 16};  // the last chunk, a stray bit
    rows[10] = {~std::uint64_t{0}, ~std::uint64_t{0}};
    rows[11] = {1u, 0u};
    const auto marked = [&rows](int x, int y) {
        const auto row = static_cast<std::size_t>(y - kTopPx);
        if (y < kTopPx || row >= rows.size()) return false;
        const auto chunk = static_cast<std::size_t>(x / kChunkPx);
        return (rows[row][chunk / kChunkMaskBits] >> (chunk % kChunkMaskBits) & 1u) != 0;
    };
    for (const int scale : {1, 2, 3, 4, 5}) {
        for (const Placement placement : {Placement::kAligned, Placement::kOffByOnePixel}) {
            SCOPED_TRACE(testing::Message()
                         << "scale " << scale
                         << (placement == Placement::kAligned ? ", aligned" : ", off by one"));
            Window window(scale, placement);
            scaleChunks(pixelsOf(frame), kTopPx, rows, pixel_of_colour, scale, window.picture(),
                        window.pitchBytes());
            const auto s = static_cast<std::size_t>(scale);
            for (std::size_t y = 0; y < Framebuffer::kHeightPx * s; ++y) {
                for (std::size_t x = 0; x < window.row_pixels; ++x) {
                    const int frame_x = static_cast<int>(x / s);
                    const int frame_y = static_cast<int>(y / s);
                    const bool written = x < Framebuffer::kWidthPx * s && marked(frame_x, frame_y);
                    const std::uint32_t expected =
                        written ? pixel_of_colour[frame.at(frame_x, frame_y)] : kUntouched;
                    ASSERT_EQ(window.at(x, y), expected) << "at " << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
}  // namespace zelk
