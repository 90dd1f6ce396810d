#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/display/framebuffer.h"

namespace zelk {

// What a screen shows, as the lines the viewer writes on it: from row 1, column 1, each line
// followed by a line end, in one colour; a line longer than a row goes on at the start of the
// next. The pager's pages, the error report and the contents are all made this way.
class ScreenLines {
  public:
    struct Line {
        int colour = 0;
        std::string bytes;  // code page 437, as the viewer writes them
        std::string link;   // where the line leads on a web page; empty for none
    };

    void add(int colour, std::string_view bytes, std::string_view link = {});
    const std::vector<Line>& lines() const { return lines_; }

    // The rows the line takes on screen with its line end: a line of a whole number of rows
    // leaves the row after it blank, since its last character already moved the cursor there.
    static int rowsTaken(std::size_t length);

    // The screen the console draws for these lines, drawn by the console itself.
    Framebuffer draw() const;

  private:
    std::vector<Line> lines_;
};

}  // namespace zelk
