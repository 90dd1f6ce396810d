#pragma once

#include <map>
#include <string>

#include "core/display/framebuffer.h"
#include "support/screen_reader.h"
#include "viewer_program.h"
#include "x_session.h"

// The viewer's screens as the window tests recognise them, and the environment they start it in.
namespace zelk::testing {

inline bool titleAtRest(const Framebuffer& frame) {
    return rowTrimmed(frame, 15) == std::string(27, ' ') + "PRESS [ENTER] TO CONTINUE";
}

inline bool promptShown(const Framebuffer& frame) {
    return rowTrimmed(frame, 12) == std::string(19, ' ') + "ENTER THE PATH TO YOUR ZELK DIRECTORY";
}

inline bool repairShown(const Framebuffer& frame) {
    return rowTrimmed(frame, 14) == std::string(27, ' ') + "PRESS [ENTER] TO CONTINUE";
}

// The menu's quit line, wherever the catalogue puts it; 0 when there is none.
inline int quitLineRow(const Framebuffer& frame) {
    for (int row = 1; row <= 30; ++row) {
        if (rowTrimmed(frame, row) == "[Q] - QUIT ZELK VIEWER") return row;
    }
    return 0;
}

// Environment for the viewer: the private X server, no print service of the desktop.
inline std::map<std::string, std::string> viewerEnvironment(const XServer& server) {
    return {{"DISPLAY", server.display()},
            {"WAYLAND_DISPLAY", ""},
            {"SDL_VIDEODRIVER", ""},
            {"LSAN_OPTIONS",
             "suppressions=" + kSourceDir + "/tests/e2e/lsan.supp:print_suppressions=0"}};
}

}  // namespace zelk::testing
