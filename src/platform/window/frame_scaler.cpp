#include "platform/window/frame_scaler.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zelk {

namespace {

// The scales a window commonly has (up to a 2560x1920 picture) get a loop of their own: with
// the repeat known when it is compiled, each pixel becomes a run of fixed-length stores instead
// of a call to fill a run of unknown length, which halves the time of a frame.
constexpr int kLargestFixedScale = 4;

struct Area {
    std::size_t left_px;
    std::size_t width_px;
    int top_px;
    int bottom_px;
};

// The region cut to the frame, so that no write can land outside the picture.
Area areaOf(const FrameRegion& region) {
    const int left = std::clamp(region.left_px, 0, Framebuffer::kWidthPx);
    const int right = std::clamp(region.right_px, left, Framebuffer::kWidthPx);
    const int top = std::clamp(region.top_px, 0, Framebuffer::kHeightPx);
    const int bottom = std::clamp(region.bottom_px, top, Framebuffer::kHeightPx);
    return {static_cast<std::size_t>(left), static_cast<std::size_t>(right - left), top, bottom};
}

// Widens one row of the area into the first of its scale rows, then copies that row down.
template <typename WidenRow>
void scaleArea(const Framebuffer& frame, const Area& area, std::size_t scale, std::uint8_t* picture,
               std::size_t pitch_bytes, WidenRow widen_row) {
    const std::size_t row_bytes = area.width_px * scale * sizeof(std::uint32_t);
    std::uint8_t* first_row = picture +
                              static_cast<std::size_t>(area.top_px) * scale * pitch_bytes +
                              area.left_px * scale * sizeof(std::uint32_t);
    for (int y = area.top_px; y < area.bottom_px; ++y) {
        widen_row(frame.row(y).data() + area.left_px, reinterpret_cast<std::uint32_t*>(first_row));
        for (std::size_t copy = 1; copy < scale; ++copy) {
            std::memcpy(first_row + copy * pitch_bytes, first_row, row_bytes);
        }
        first_row += scale * pitch_bytes;
    }
}

template <std::size_t kScale>
void scaleAreaFixed(const Framebuffer& frame, const Area& area,
                    const PixelOfColour& pixel_of_colour, std::uint8_t* picture,
                    std::size_t pitch_bytes) {
    const std::size_t width_px = area.width_px;
    scaleArea(frame, area, kScale, picture, pitch_bytes,
              [&pixel_of_colour, width_px](const std::uint8_t* in, std::uint32_t* out) {
                  for (std::size_t x = 0; x < width_px; ++x) {
                      const std::uint32_t pixel = pixel_of_colour[in[x] & (colour::kCount - 1)];
                      for (std::size_t copy = 0; copy < kScale; ++copy) out[copy] = pixel;
                      out += kScale;
                  }
              });
}

template <std::size_t... kScales>
bool scaleAreaAtFixedScale(std::size_t scale, const Framebuffer& frame, const Area& area,
                           const PixelOfColour& pixel_of_colour, std::uint8_t* picture,
                           std::size_t pitch_bytes, std::index_sequence<kScales...>) {
    return (
        (scale == kScales + 1 &&
         (scaleAreaFixed<kScales + 1>(frame, area, pixel_of_colour, picture, pitch_bytes), true)) ||
        ...);
}

}  // namespace

void scaleRegion(const Framebuffer& frame, const FrameRegion& region,
                 const PixelOfColour& pixel_of_colour, int scale, std::uint8_t* picture,
                 std::size_t pitch_bytes) {
    const Area area = areaOf(region);
    if (scale < 1 || area.width_px == 0 || area.top_px == area.bottom_px) return;
    const auto repeat = static_cast<std::size_t>(scale);
    if (scaleAreaAtFixedScale(repeat, frame, area, pixel_of_colour, picture, pitch_bytes,
                              std::make_index_sequence<kLargestFixedScale>{})) {
        return;
    }
    const std::size_t width_px = area.width_px;
    scaleArea(frame, area, repeat, picture, pitch_bytes,
              [&pixel_of_colour, width_px, repeat](const std::uint8_t* in, std::uint32_t* out) {
                  for (std::size_t x = 0; x < width_px; ++x) {
                      out = std::fill_n(out, repeat, pixel_of_colour[in[x] & (colour::kCount - 1)]);
                  }
              });
}

void scaleFrame(const Framebuffer& frame, const PixelOfColour& pixel_of_colour, int scale,
                std::uint8_t* picture, std::size_t pitch_bytes) {
    scaleRegion(frame, FrameRegion::whole(), pixel_of_colour, scale, picture, pitch_bytes);
}

}  // namespace zelk
