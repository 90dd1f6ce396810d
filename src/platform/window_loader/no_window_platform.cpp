/*
 * Stands in for the window when none can open: text goes to the terminal on stderr, and both waits
 * throw EndRequest instead of blocking.
 */
#include "platform/window_loader/no_window_platform.h"

#include "core/errors/fatal_error.h"

namespace zelk {

void NoWindowPlatform::recordStartState() {
    terminal_.setColouring(TerminalScreen::colouringFor(stderr));
}

void NoWindowPlatform::writeStartScreen(std::string_view text, ColourIndex colour) {
    terminal_.write(text, colour);
}

KeyPress NoWindowPlatform::waitForKey() {
    throw EndRequest();
}

void NoWindowPlatform::waitForTickAfter(std::uint64_t /*tick*/) {
    throw EndRequest();
}

}  // namespace zelk
