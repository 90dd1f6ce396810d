#include "platform/terminal/terminal_geometry.h"

#include <climits>

namespace zelk {

namespace {

// More than an int holds is as absurd as nothing: the number is left out.
int numberOrZero(long long number) {
    return number > 0 && number <= INT_MAX ? static_cast<int>(number) : 0;
}

}  // namespace

TerminalGeometry TerminalGeometry::reported(long long columns, long long rows, long long width_px,
                                            long long height_px) {
    TerminalGeometry geometry{numberOrZero(columns), numberOrZero(rows), numberOrZero(width_px),
                              numberOrZero(height_px)};
    if (!geometry.knowsPixels()) {
        geometry.width_px = 0;
        geometry.height_px = 0;
    }
    return geometry;
}

}  // namespace zelk
