#pragma once

#include "platform/terminal/terminal_geometry.h"

namespace zelk {

// The largest picture the terminal says it draws (xterm drops a larger sixel picture without a
// word). A limit not told, zero, or past any terminal's size is none.
struct PictureLimit {
    int width_px = 0;
    int height_px = 0;

    static PictureLimit answered(int width_px, int height_px) {
        const auto believable = [](int px) { return px > 0 && px <= TerminalGeometry::kLargestPx; };
        if (!believable(width_px) || !believable(height_px)) return {};
        return {width_px, height_px};
    }
    bool known() const { return width_px > 0 && height_px > 0; }

    friend bool operator==(const PictureLimit&, const PictureLimit&) = default;
};

}  // namespace zelk
