#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/display/frame_region.h"
#include "core/display/framebuffer.h"
#include "platform/window/frame_scaler.h"

namespace zelk {

// Scales the frame to a picture of any size not smaller than the frame, as sharp as device
// pixels allow: each pixel of the frame becomes a block of whole device pixels, and only a
// device pixel that a pixel edge of the frame falls inside mixes the colours on both sides, in
// the share of it each one covers. There is no blur across a pixel: nothing farther than the
// next pixel reaches a device pixel. For sizes between whole-number scales (a 1366x768 or
// 1920x1080 screen), where a whole number would leave a wide black border.
//
// The window's pixels must have 8-bit channels (any order): the colours are mixed byte by byte.
class SharpScaler {
  public:
    // A picture of width_px by height_px device pixels, each at least the frame's size.
    SharpScaler(int width_px, int height_px);

    int widthPx() const { return width_px_; }
    int heightPx() const { return height_px_; }

    // The device pixels of the picture that show something of the region of the frame.
    struct Span {
        int first = 0;
        int end = 0;  // one past the last
    };
    Span columnsOf(int left_px, int right_px) const;
    Span rowsOf(int top_px, int bottom_px) const;

    // Writes the picture's device pixels from first_column to end_column and from first_row to
    // end_row. picture points at the picture's top-left device pixel.
    void draw(FramePixels frame, const PixelOfColour& pixel_of_colour, Span columns, Span rows,
              std::uint8_t* picture, std::size_t pitch_bytes);

    // What one device pixel along an axis shows: the frame's pixel first, and the share of
    // the device pixel it covers, in 256ths; the rest is the next pixel's.
    struct Tap {
        std::uint16_t first = 0;
        std::uint16_t share = 0;
    };
    static constexpr int kWhole = 256;
    static std::vector<Tap> tapsFor(int frame_px, int picture_px);

  private:
    void widenRow(FramePixels frame, const PixelOfColour& pixel_of_colour, int y_px, Span columns,
                  std::vector<std::uint32_t>& into) const;

    int width_px_;
    int height_px_;
    std::vector<Tap> columns_;
    std::vector<Tap> rows_;
    // The frame's rows last widened, by their number (-1: none yet), so that each is widened
    // once for all the device rows that show it.
    std::vector<std::uint32_t> widened_[2];
    int widened_row_[2] = {-1, -1};
};

}  // namespace zelk
