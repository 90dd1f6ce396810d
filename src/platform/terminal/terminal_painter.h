#pragma once

#include <string>

#include "core/display/frame_region.h"
#include "core/display/framebuffer.h"
#include "platform/terminal/terminal_geometry.h"

namespace zelk {

// One way of drawing the 640 by 480 frame on a terminal: text cells, sixel or kitty graphics.
// It only makes bytes; the host sends them.
class TerminalPainter {
  public:
    virtual ~TerminalPainter() = default;

    // Whether the screen fits a terminal of this size; when it does not, the host asks for a
    // larger one instead of painting.
    virtual bool fits(const TerminalGeometry& geometry) const = 0;
    // What the host tells the person when the screen does not fit a terminal of this size: what
    // it needs and what the terminal has.
    virtual std::string tooSmallMessage(const TerminalGeometry& geometry) const = 0;
    // The terminal is cleared and of this size: the next paint sends the whole frame.
    virtual void restart(const TerminalGeometry& geometry) = 0;
    // The bytes that show the frame. Only the changed region differs from the frame given
    // last, unless the painter was restarted since.
    virtual std::string paint(const Framebuffer& frame, const FrameRegion& changed) = 0;
    // Takes the frame without showing it (the terminal is too small), for a later repaint.
    virtual void keep(const Framebuffer& frame, const FrameRegion& changed) = 0;
    // The bytes that show the last frame given again, whole, after a restart; nothing before
    // the first frame.
    virtual std::string repaint() = 0;
    // Modes the painter needs set while it paints, and the bytes that put them back.
    virtual std::string enterModes() const { return {}; }
    virtual std::string leaveModes() const { return {}; }
};

}  // namespace zelk
