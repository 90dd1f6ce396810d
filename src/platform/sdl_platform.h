#pragma once

#include "core/platform.h"

namespace zelk {

// The host's graphics display: an SDL2 window showing the 640 by 480 screen, the keyboard as
// PC key codes, and the terminal the viewer was started from as the start screen.
class SdlPlatform;

}  // namespace zelk
