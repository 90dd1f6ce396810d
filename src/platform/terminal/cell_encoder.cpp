#include "platform/terminal/cell_encoder.h"

#include <array>
#include <charconv>
#include <cstring>
#include <type_traits>

#include "core/display/colour.h"
#include "core/text/cp437.h"
#include "core/text/utf8.h"
#include "platform/posix/terminal_screen.h"

namespace zelk {

namespace {

constexpr int kPaletteBright = 8;
constexpr int kForeground = 30;
constexpr int kBackground = 40;
constexpr int kBrightForeground = 90;
constexpr int kBrightBackground = 100;

constexpr std::string_view kCsi = "\x1b[";
constexpr char kCursorPosition = 'H';
constexpr char kCursorForward = 'C';
constexpr char kCursorDown = 'B';
constexpr char kCarriageReturn = '\r';
constexpr std::string_view kLineFeed = "\n";
constexpr char kSelectGraphicRendition = 'm';
constexpr std::string_view kEraseToEndOfLine = "\x1b[K";

// The character a cell shows: code 0 is drawn blank, and every other code through the code
// page 437 table, whose first 32 codes are symbols, not controls.
char32_t characterOf(std::uint8_t code) {
    const char32_t character = cp437ToUnicode(code);
    return character < 0x20 ? U' ' : character;
}

void appendNumber(std::string& out, int number) {
    std::array<char, 12> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
    out.append(digits.data(), end);
}

// A move of count cells (none for 0): the control sequence with its final byte, or the single
// control character repeated where that is no longer.
void appendRepeated(std::string& out, int count, char final_byte, std::string_view single) {
    if (count <= 0) return;
    std::string sequence(kCsi);
    if (count > 1) appendNumber(sequence, count);
    sequence += final_byte;
    if (!single.empty() && static_cast<std::size_t>(count) * single.size() <= sequence.size()) {
        for (int k = 0; k < count; ++k) out += single;
    } else {
        out += sequence;
    }
}

bool oneCellWide(const TextCell& cell) {
    return characterOf(cell.code) <= kLastAscii;
}

// Rows compared as bytes: a cell is three bytes and nothing else.
static_assert(std::has_unique_object_representations_v<TextCell>);
bool sameRow(const CellGrid& a, const CellGrid& b, int row) {
    const std::size_t start = cellIndex(row, 0);
    return std::memcmp(&a[start], &b[start], sizeof(TextCell) * kCellColumns) == 0;
}

bool isBlankOnBlack(const TextCell& cell) {
    return (cell.code == TextCell::kBlank || cell.code == 0) && cell.background == colour::kBlack;
}

}  // namespace

std::string CellEncoder::colourParameters(ColourDepth depth, int colour, bool background) {
    const int index = colour & colour::kMask;
    if (depth == ColourDepth::kTrueColour) {
        const Rgb rgb = rgbOf(index);
        return std::string(background ? "48;2;" : "38;2;") + std::to_string(rgb.red) + ";" +
               std::to_string(rgb.green) + ";" + std::to_string(rgb.blue);
    }
    const bool bright = index >= kPaletteBright;
    const int base = background ? (bright ? kBrightBackground : kBackground)
                                : (bright ? kBrightForeground : kForeground);
    return std::to_string(base + TerminalScreen::ansiColourOf(index));
}

void CellEncoder::appendCell(std::string& out, int column, const TextCell& cell) {
    // A blank shows only its background, so the foreground may stay as it is.
    const bool blank = cell.code == TextCell::kBlank || cell.code == 0;
    std::string parameters;
    if (!blank && cell.foreground != pen_.foreground) {
        parameters = colourParameters(depth_, cell.foreground, false);
        pen_.foreground = cell.foreground;
    }
    if (cell.background != pen_.background) {
        if (!parameters.empty()) parameters += ';';
        parameters += colourParameters(depth_, cell.background, true);
        pen_.background = cell.background;
    }
    if (!parameters.empty()) {
        out += kCsi;
        out += parameters;
        out += kSelectGraphicRendition;
    }
    const char32_t character = characterOf(cell.code);
    appendUtf8(out, character);
    // Only an ASCII character is surely one cell wide; after any other the column is not known
    // and the next cell is placed anew. The last column keeps the cursor where it is, since the
    // grid turns wrapping off.
    const int terminal_column = left_column_ + column;
    const bool one_wide = character <= kLastAscii;
    pen_.column = one_wide && column + 1 < kCellColumns ? terminal_column + 1 : -1;
}

bool CellEncoder::writesAsItStands(const TextCell& cell) const {
    if (!oneCellWide(cell)) return false;
    const bool blank = cell.code == TextCell::kBlank || cell.code == 0;
    return cell.background == pen_.background && (blank || cell.foreground == pen_.foreground);
}

// The cursor to the cell: over an unchanged gap of a few cells by writing them again where that
// is shorter than a move, else by the shortest move.
void CellEncoder::placeCursor(std::string& out, const CellGrid& cells, int row, int column) {
    const int terminal_row = top_row_ + row;
    const int terminal_column = left_column_ + column;
    if (pen_.row == terminal_row && pen_.column == terminal_column) return;
    const std::string move = shortestMove(terminal_row, terminal_column);
    if (pen_.row == terminal_row && pen_.column >= 0 && pen_.column < terminal_column &&
        terminal_column - pen_.column < static_cast<int>(move.size())) {
        const int gap_start = pen_.column - left_column_;
        bool through = true;
        for (int k = gap_start; k < column && through; ++k) {
            through = writesAsItStands(cells[cellIndex(row, k)]);
        }
        if (through) {
            for (int k = gap_start; k < column; ++k) appendCell(out, k, cells[cellIndex(row, k)]);
            return;
        }
    }
    out += move;
    pen_.row = terminal_row;
    pen_.column = terminal_column;
}

// Relative moves count from the cursor where its column is known, else from the start of its
// row, which a carriage return finds wherever the cursor is; the row is always known, since
// nothing wraps. Absolute placement where that is shorter, or nothing is known.
std::string CellEncoder::shortestMove(int terminal_row, int terminal_column) const {
    std::string absolute(kCsi);
    appendNumber(absolute, terminal_row);
    if (terminal_column > 1) {
        absolute += ';';
        appendNumber(absolute, terminal_column);
    }
    absolute += kCursorPosition;
    if (pen_.row < 0 || pen_.row > terminal_row) return absolute;

    std::string relative;
    if (pen_.row == terminal_row && pen_.column >= 0 && pen_.column <= terminal_column) {
        appendRepeated(relative, terminal_column - pen_.column, kCursorForward, "");
    } else {
        relative += kCarriageReturn;
        appendRepeated(relative, terminal_row - pen_.row, kCursorDown, kLineFeed);
        appendRepeated(relative, terminal_column - 1, kCursorForward, "");
    }
    return relative.size() < absolute.size() ? relative : absolute;
}

// The changed cells of a row from a column to another, in order.
void CellEncoder::appendChanged(std::string& out, const CellGrid& cells, int row, int from,
                                int to) {
    for (int column = from; column < to; ++column) {
        const std::size_t index = cellIndex(row, column);
        if (known_ && cells[index] == shown_[index]) continue;
        placeCursor(out, cells, row, column);
        appendCell(out, column, cells[index]);
    }
}

// Where the row is blank on black from some column to its end, and something there changed,
// erasing the row's end at once may beat writing those cells: both are tried, the shorter is
// kept. The erase fills with the background in force (xterm, tmux and the Linux console do so)
// and reaches the terminal's right edge, so it is used only where the grid ends there.
void CellEncoder::appendRow(std::string& out, const CellGrid& cells, int row) {
    int blank_from = kCellColumns;
    while (blank_from > 0 && isBlankOnBlack(cells[cellIndex(row, blank_from - 1)])) --blank_from;
    int tail_changes = 0;
    for (int column = blank_from; column < kCellColumns; ++column) {
        if (!known_ || cells[cellIndex(row, column)] != shown_[cellIndex(row, column)]) {
            ++tail_changes;
        }
    }
    if (!erase_row_ends_ || tail_changes == 0) {
        appendChanged(out, cells, row, 0, kCellColumns);
        return;
    }
    appendChanged(out, cells, row, 0, blank_from);
    const Pen before = pen_;
    std::string& erased = erased_tail_;
    erased.clear();
    placeCursor(erased, cells, row, blank_from);
    if (pen_.background != colour::kBlack) {
        erased += kCsi;
        erased += colourParameters(depth_, colour::kBlack, true);
        erased += kSelectGraphicRendition;
        pen_.background = colour::kBlack;
    }
    erased += kEraseToEndOfLine;
    // Each changed cell takes a byte at least: with as many as the erase takes, it wins.
    if (tail_changes < static_cast<int>(erased.size())) {
        const Pen after_erasing = pen_;
        pen_ = before;
        std::string& written = written_tail_;
        written.clear();
        appendChanged(written, cells, row, blank_from, kCellColumns);
        if (written.size() <= erased.size()) {
            out += written;
            return;
        }
        pen_ = after_erasing;
    }
    out += erased;
}

std::string CellEncoder::update(const CellGrid& cells) {
    std::string out;
    // Room for a page of text without growing: a few bytes a cell.
    constexpr std::size_t kTypicalBytes = 4096;
    out.reserve(kTypicalBytes);
    if (!known_) {
        pen_.foreground = -1;
        pen_.background = -1;
    }
    // Whatever was sent since may have moved the cursor: the first cell is placed absolutely.
    pen_.row = -1;
    pen_.column = -1;
    for (int row = 0; row < kCellRows; ++row) {
        if (!known_ || !sameRow(cells, shown_, row)) appendRow(out, cells, row);
    }
    shown_ = cells;
    known_ = true;
    return out;
}

}  // namespace zelk
