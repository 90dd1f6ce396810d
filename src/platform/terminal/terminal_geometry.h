#pragma once

namespace zelk {

// The terminal's size in cells and, where it tells a size that can be believed, in pixels. A
// terminal tells its pixels in its window size record or in answers to questions, and either
// may be absurd (zero, or millions): such a size counts as not told, so that nothing scales a
// picture by it or multiplies it into an overflow.
struct TerminalGeometry {
    // The most pixels a terminal can have each way: twice the widest screens made (7680
    // device pixels across). Such a size times any count of cells stays far inside a long long.
    static constexpr int kLargestPx = 16384;

    int columns = 0;
    int rows = 0;
    int width_px = 0;  // 0 when not told
    int height_px = 0;

    // The size as reported, each number as large as it came; pixels beyond belief are left out
    // (0).
    static TerminalGeometry reported(long long columns, long long rows, long long width_px,
                                     long long height_px);

    // Pixels can be believed from 1 a cell up to kLargestPx, each way.
    bool knowsPixels() const {
        return columns > 0 && rows > 0 && width_px >= columns && height_px >= rows &&
               width_px <= kLargestPx && height_px <= kLargestPx;
    }
    int cellWidthPx() const { return knowsPixels() ? width_px / columns : 0; }
    int cellHeightPx() const { return knowsPixels() ? height_px / rows : 0; }

    friend bool operator==(const TerminalGeometry&, const TerminalGeometry&) = default;
};

}  // namespace zelk
