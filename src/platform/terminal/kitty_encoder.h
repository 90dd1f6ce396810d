#pragma once

#include <string>

#include "core/display/framebuffer.h"

namespace zelk {

// The frame as an image of the kitty graphics protocol: RGB, compressed with zlib, sent in
// chunks of base64. The image has one id and one placement, so a new frame replaces it where
// it stands, and a band of rows can be replaced inside it.
class KittyEncoder {
  public:
    static constexpr int kImageId = 1;
    static constexpr int kPlacementId = 1;
    // The most base64 a chunk may carry, as the protocol asks.
    static constexpr std::size_t kChunkBytes = 4096;

    // The whole frame at the scale, shown with its top-left corner at the cursor, taking the
    // place of the image shown before; the cursor stays where it is.
    static std::string transmit(const Framebuffer& frame, int scale);
    // Frame rows [top_px, bottom_px) written over the same rows of the image on show.
    static std::string replaceRows(const Framebuffer& frame, int top_px, int bottom_px, int scale);
};

}  // namespace zelk
