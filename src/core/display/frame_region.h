#pragma once

#include <algorithm>

#include "core/display/framebuffer.h"

namespace zelk {

// A rectangle of the frame in pixels: what changed since the frame was last shown, so that a
// host converts and sends only that part.
struct FrameRegion {
    int left_px = 0;
    int top_px = 0;
    int right_px = 0;   // one past the last column
    int bottom_px = 0;  // one past the last row

    static constexpr FrameRegion whole() {
        return {0, 0, Framebuffer::kWidthPx, Framebuffer::kHeightPx};
    }
    constexpr bool empty() const { return right_px <= left_px || bottom_px <= top_px; }
    constexpr int widthPx() const { return right_px - left_px; }
    constexpr int heightPx() const { return bottom_px - top_px; }

    // The smallest rectangle that holds both.
    constexpr FrameRegion unitedWith(const FrameRegion& other) const {
        if (empty()) return other;
        if (other.empty()) return *this;
        return {std::min(left_px, other.left_px), std::min(top_px, other.top_px),
                std::max(right_px, other.right_px), std::max(bottom_px, other.bottom_px)};
    }

    friend constexpr bool operator==(const FrameRegion&, const FrameRegion&) = default;
};

}  // namespace zelk
