#pragma once

#include <string>

#include "core/display/framebuffer.h"

namespace zelk::testing {

// Reads the screen back the way a person sees it: each 8 by 16 cell as the code of the glyph
// drawn there, and the colour it was drawn in.
inline constexpr char kUnknownCell = '\x7F';  // a cell that shows no glyph of the font

// The 80 cells of a row (1 to 30), one byte each: the glyph's code, ' ' for a blank cell.
std::string rowText(const Framebuffer& frame, int row);
// The row without the blanks at its end.
std::string rowTrimmed(const Framebuffer& frame, int row);
// All 30 rows, trimmed, each followed by '\n'; empty rows at the bottom left out.
std::string screenText(const Framebuffer& frame);

// The colour of the glyph's pixels in a cell; -1 for a blank cell (all black), -2 when the
// cell mixes colours or has a coloured background.
int cellColour(const Framebuffer& frame, int row, int column);
// One character per cell of a row: the glyph colour in hex, '.' for blank, '?' for mixed.
std::string rowColours(const Framebuffer& frame, int row);

// True when every pixel of the rectangle (corners included) has the colour.
bool allPixels(const Framebuffer& frame, int x1_px, int y1_px, int x2_px, int y2_px, int colour);

}  // namespace zelk::testing
