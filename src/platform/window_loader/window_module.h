#pragma once

#include "platform/window_loader/window_entry.h"

namespace zelk {

// The window host, a module of its own that links SDL2, Xlib and libwayland-client, loaded only
// when a window may open: linked into the program, those libraries and the fifty they bring
// would be mapped and resolved in every run, the terminal's and the export's too. The module
// lies in the package's private library folder, found from the program's own place
// (/proc/self/exe): beside it in the build tree, in ../lib/<multiarch>/zelkview when installed
// (ZELK_WINDOW_MODULE_FROM_PROGRAM).
namespace window_module {

// Whether a display may be there for a window to open: an X server or a Wayland compositor
// named by the environment, or a video driver named for SDL. Without one the module is not
// loaded at all.
bool displayMayBeThere();

// The module's entry, loaded on the first call; nullptr when it cannot be loaded (missing, SDL
// missing, another build's), which counts as no display. Throws std::bad_alloc when the module
// is there but memory ran out while it was loaded.
const WindowEntry* entry();

}  // namespace window_module
}  // namespace zelk
