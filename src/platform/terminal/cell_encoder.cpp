#include "platform/terminal/cell_encoder.h"

#include <array>
#include <charconv>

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

void CellEncoder::appendCell(std::string& out, int row, int column, const TextCell& cell) {
    const int terminal_row = top_row_ + row;
    const int terminal_column = left_column_ + column;
    if (cursor_row_ != terminal_row || cursor_column_ != terminal_column) {
        out += "\x1b[";
        appendNumber(out, terminal_row);
        out += ';';
        appendNumber(out, terminal_column);
        out += 'H';
    }
    // A blank shows only its background, so the foreground may stay as it is.
    const bool blank = cell.code == TextCell::kBlank || cell.code == 0;
    std::string parameters;
    if (!blank && cell.foreground != foreground_) {
        parameters = colourParameters(depth_, cell.foreground, false);
        foreground_ = cell.foreground;
    }
    if (cell.background != background_) {
        if (!parameters.empty()) parameters += ';';
        parameters += colourParameters(depth_, cell.background, true);
        background_ = cell.background;
    }
    if (!parameters.empty()) out += "\x1b[" + parameters + "m";
    const char32_t character = characterOf(cell.code);
    appendUtf8(out, character);
    // Only an ASCII character is surely one cell wide; after any other the next cell is placed
    // anew. The last column keeps the cursor where it is, since the grid turns wrapping off.
    const bool one_wide = character <= kLastAscii;
    cursor_row_ = terminal_row;
    cursor_column_ = one_wide && column + 1 < kCellColumns ? terminal_column + 1 : -1;
}

std::string CellEncoder::update(const CellGrid& cells) {
    std::string out;
    // Room for a page of text without growing: a few bytes a cell.
    constexpr std::size_t kTypicalBytes = 4096;
    out.reserve(kTypicalBytes);
    if (!known_) {
        foreground_ = -1;
        background_ = -1;
    }
    cursor_row_ = -1;
    cursor_column_ = -1;
    for (int row = 0; row < kCellRows; ++row) {
        for (int column = 0; column < kCellColumns; ++column) {
            const std::size_t index = cellIndex(row, column);
            if (known_ && cells[index] == shown_[index]) continue;
            appendCell(out, row, column, cells[index]);
        }
    }
    shown_ = cells;
    known_ = true;
    return out;
}

}  // namespace zelk
