#pragma once

#include <cstdint>
#include <string_view>

#include "core/display/colour.h"
#include "core/display/frame_region.h"
#include "core/display/framebuffer.h"
#include "core/input/key_press.h"
#include "core/input/line_input.h"
#include "core/ports/host_wait.h"

namespace zelk {

// What the console needs from a host and no more, so that the screens run alike in every host
// and on the test double, and a test on the double tests what the hosts run. Any call may throw
// EndRequest when the person asks the program to end; the viewer then makes its normal end.
class Platform : public HostWait {
  public:
    virtual ~Platform() = default;

    // Notes the start display (on a host: the terminal the viewer was started from).
    virtual void recordStartState() = 0;
    // Opens the 640 by 480 display; false when the host cannot show it.
    virtual bool openDisplay() = 0;
    // Shows the frame; the console calls it before it waits for a key or a tick, when something
    // changed. Only the changed region differs from the frame shown before (the first frame
    // after openDisplay comes whole).
    virtual void showFrame(const Framebuffer& frame, const FrameRegion& changed) = 0;
    // Puts the start display back: closes the graphics display if it was opened.
    virtual void restoreStartState() = 0;
    // Writes on the start display after restoreStartState; "\n" starts a new line.
    virtual void writeStartScreen(std::string_view text, ColourIndex colour) = 0;
    // Names what is open in the display's title (a window's title bar), in UTF-8. A display
    // without a title has nothing to do.
    virtual void showTitle(std::string_view /*utf8_title*/) {}

    // The oldest waiting key, or an empty KeyPress; never waits.
    virtual KeyPress takeKey() = 0;
    // The oldest waiting key, waiting as long as it takes for one to arrive. While nothing
    // arrives the host sleeps, with no timer set.
    virtual KeyPress waitForKey() = 0;

    // A wait for a key at a line that takes a folder (the directory prompt), as waitForKey, and
    // more: a folder or archive dropped on the display meanwhile ends it too, and a paste (the
    // middle button of the pointer) types the selected text as keys. Only this wait takes
    // them; a drop or paste at any other wait does nothing and is not kept for later.
    virtual LineInput waitForLineInput() { return {waitForKey(), std::nullopt}; }

    // The free-running clock, 1193182 / 65536 ticks a second.
    virtual std::uint64_t clockTicks() = 0;
    // Returns once clockTicks() differs from tick, sleeping meanwhile.
    virtual void waitForTickAfter(std::uint64_t tick) = 0;
};

}  // namespace zelk
