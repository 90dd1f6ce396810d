#pragma once

#include <string>

#include "core/framebuffer.h"
#include "support/screen_reader.h"

// The viewer's screens as a window test recognises them in a screenshot.
namespace zelk::testing {

inline bool titleAtRest(const Framebuffer& frame) {
    return rowTrimmed(frame, 15) == std::string(27, ' ') + "PRESS [ENTER] TO CONTINUE";
}

inline bool promptShown(const Framebuffer& frame) {
    return rowTrimmed(frame, 12) == std::string(19, ' ') + "ENTER THE PATH TO YOUR ZELK DIRECTORY";
}

// The row of the menu's quit line, wherever the catalogue puts it; 0 when there is none.
inline int quitLineRow(const Framebuffer& frame) {
    for (int row = 1; row <= 30; ++row) {
        if (rowTrimmed(frame, row) == "[Q] - QUIT ZELK VIEWER") return row;
    }
    return 0;
}

}  // namespace zelk::testing
