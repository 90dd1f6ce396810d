#pragma once

#include <string>

#include "platform/terminal/text_cell.h"

namespace zelk {

// How many colours the terminal takes: its 16 colours, or any RGB value (COLORTERM says so).
enum class ColourDepth { kSixteen, kTrueColour };

// The bytes that bring the terminal from the cells it shows to new ones: only the cells that
// changed, each run placed by absolute cursor position. A character the terminal may draw
// wider than one cell (the "ambiguous width" ones) is followed by a new placement, so the grid
// never drifts. Nothing but our own sequences and the UTF-8 of code page 437 glyphs is sent.
class CellEncoder {
  public:
    // The grid's top-left cell on the terminal, from 1.
    CellEncoder(ColourDepth depth, int top_row, int left_column)
        : depth_(depth), top_row_(top_row), left_column_(left_column) {}

    // The bytes for the cells; every cell when the terminal's content is not known.
    std::string update(const CellGrid& cells);
    // The terminal was cleared or resized: the next update sends every cell.
    void forget() { known_ = false; }

    // The SGR parameters of a colour, as foreground or background ("38;2;170;0;0", "41").
    static std::string colourParameters(ColourDepth depth, int colour, bool background);

  private:
    void appendCell(std::string& out, int row, int column, const TextCell& cell);

    ColourDepth depth_;
    int top_row_ = 1;
    int left_column_ = 1;
    CellGrid shown_{};
    bool known_ = false;
    // What the terminal has now: the colours in force (-1 when unknown) and where the cursor
    // is, if we know.
    int foreground_ = -1;
    int background_ = -1;
    int cursor_row_ = -1;
    int cursor_column_ = -1;
};

}  // namespace zelk
