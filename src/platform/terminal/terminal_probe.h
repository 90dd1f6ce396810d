#pragma once

#include <string>

#include "core/input/terminal_input_decoder.h"
#include "platform/terminal/picture_limit.h"
#include "platform/terminal/terminal_geometry.h"

namespace zelk {

// How the terminal host draws: chosen by asking the terminal, or named on the command line.
enum class TerminalMode { kAuto, kSixel, kKitty, kCells };

// The questions put to the terminal at the start and what its answers decide: kitty graphics
// when the graphics query is answered OK, sixel when the device attributes hold a 4, else text
// cells; its size in pixels where the window size record lacks it, and for sixel the largest
// picture it draws (XTSMGRAPHICS). The device attributes go last: every terminal answers them,
// and in order, so their answer means no other answer is still on its way. An answer beyond
// belief counts as none.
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
    // The largest picture the terminal said it draws in the chosen mode: the limit asked is
    // the sixel picture's, and binds no other.
    PictureLimit pictureLimit() const {
        return chosen() == TerminalMode::kSixel ? limit_ : PictureLimit{};
    }

  private:
    TerminalMode requested_;
    bool graphics_ok_ = false;
    bool sixel_ = false;
    int text_area_width_px_ = 0;
    int text_area_height_px_ = 0;
    int cell_width_px_ = 0;
    int cell_height_px_ = 0;
    PictureLimit limit_;
};

}  // namespace zelk
