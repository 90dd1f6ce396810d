#pragma once

#include <string>

#include "core/input/terminal_input_decoder.h"
#include "platform/terminal/terminal_painter.h"

namespace zelk {

// How the terminal host draws: chosen by asking the terminal, or named on the command line.
enum class TerminalMode { kAuto, kSixel, kKitty, kCells };

// The questions put to the terminal at the start and what its answers decide: kitty graphics
// when the graphics query is answered OK, sixel when the device attributes hold a 4, else text
// cells. The device attributes go last: every terminal answers them, and in order, so their
// answer means no other answer is still on its way.
class TerminalProbe {
  public:
    explicit TerminalProbe(TerminalMode requested) : requested_(requested) {}

    // What to send; empty when the mode is named and needs to know nothing (cells).
    std::string questions() const;
    // Takes an answer; true once the answers are complete.
    bool take(const TerminalReply& reply);
    // The mode to draw in, from the answers so far (all of them, or those before a time-out).
    TerminalMode chosen() const;
    // The pixel sizes the answers told, added to what the terminal's own size record lacks.
    TerminalGeometry completed(TerminalGeometry geometry) const;

  private:
    TerminalMode requested_;
    bool graphics_ok_ = false;
    bool sixel_ = false;
    int text_area_width_px_ = 0;
    int text_area_height_px_ = 0;
    int cell_width_px_ = 0;
    int cell_height_px_ = 0;
};

}  // namespace zelk
