#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/picture_limit.h"
#include "platform/terminal/terminal_geometry.h"

namespace zelk {

// What the terminal shows while the screen does not fit it: what is needed and what is there,
// wrapped at word boundaries to the terminal's width, so that it reads whole in any terminal
// from 20 columns up.
class TooSmallNotice {
  public:
    static std::string needsCharacters(int columns, int rows, const TerminalGeometry& there);
    static std::string needsPixels(int width_px, int height_px, const TerminalGeometry& there);
    static std::string needsLargerPictures(int width_px, int height_px, const PictureLimit& limit);

    // The message's lines, none longer than the width: words as they come, a word longer than
    // a line cut where the line ends.
    static std::vector<std::string> wrapped(std::string_view message, int width);
    // The bytes that show the message from the terminal's top-left corner, as many lines as
    // it has rows for.
    static std::string shown(std::string_view message, const TerminalGeometry& geometry);
};

}  // namespace zelk
