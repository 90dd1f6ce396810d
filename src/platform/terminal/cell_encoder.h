#pragma once

#include <string>

#include "core/display/text_cell.h"

namespace zelk {

// How many colours the terminal takes: its 16 colours, or any RGB value (COLORTERM says so).
enum class ColourDepth { kSixteen, kTrueColour };

// The bytes that bring the terminal from the cells it shows to new ones: only the cells that
// changed, reached by the shortest of a cursor move relative to where the cursor is, an
// absolute one, or writing a few unchanged cells again; a row whose end turned blank may be
// erased to its end at once. A character the terminal may draw wider than one cell (the
// "ambiguous width" ones) leaves the cursor's column unknown, so the cell after it is reached
// from the start of the row or absolutely and the grid never drifts. Nothing but our own
// sequences and the UTF-8 of code page 437 glyphs is sent.
class CellEncoder {
  public:
    // The grid's top-left cell on the terminal, from 1.
    CellEncoder(ColourDepth depth, int top_row, int left_column)
        : depth_(depth), top_row_(top_row), left_column_(left_column) {}

    // The bytes for the cells; every cell when the terminal's content is not known.
    std::string update(const CellGrid& cells);
    // The terminal was cleared or resized: the next update sends every cell. Its width says
    // whether the grid's right edge is the terminal's, where a row's end may be erased at once.
    void forget(int terminal_columns) {
        known_ = false;
        erase_row_ends_ = left_column_ - 1 + kCellColumns == terminal_columns;
    }

    // The SGR parameters of a colour, as foreground or background ("38;2;170;0;0", "41").
    static std::string colourParameters(ColourDepth depth, int colour, bool background);

  private:
    // What the terminal has now: the colours in force and where the cursor is (-1 for what is
    // not known).
    struct Pen {
        int foreground = -1;
        int background = -1;
        int row = -1;
        int column = -1;
    };

    void appendRow(std::string& out, const CellGrid& cells, int row);
    void appendChanged(std::string& out, const CellGrid& cells, int row, int from, int to);
    void appendCell(std::string& out, int column, const TextCell& cell);
    void placeCursor(std::string& out, const CellGrid& cells, int row, int column);
    std::string shortestMove(int terminal_row, int terminal_column) const;
    // Whether writing the cell again needs no colour change and leaves the column known.
    bool writesAsItStands(const TextCell& cell) const;

    ColourDepth depth_;
    int top_row_ = 1;
    int left_column_ = 1;
    CellGrid shown_{};
    bool known_ = false;
    bool erase_row_ends_ = false;
    Pen pen_;
    // The two ways of a row's blank end, tried side by side; kept to spare their allocations.
    std::string written_tail_;
    std::string erased_tail_;
};

}  // namespace zelk
