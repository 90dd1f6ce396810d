#include "platform/terminal/cell_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/text/cp437.h"

namespace zelk {
namespace {

// A terminal that knows only what the encoder may send: absolute and relative cursor moves,
// carriage return and line feed, erasing a line's end (in the background in force), SGR colours
// of the 16-colour kind, and UTF-8 characters. Wrapping is off, as the host sets it. Characters
// beyond ASCII are one cell wide, or two where the terminal draws "ambiguous" ones wide.
struct TinyTerminal {
    enum class Ambiguous { kNarrow, kWide };

    struct Cell {
        char32_t character = U' ';
        int foreground = -1;
        int background = -1;
    };
    TinyTerminal(int columns, Ambiguous drawn)
        : width(columns), ambiguous(drawn), cells(static_cast<std::size_t>(kCellRows * columns)) {}

    int width;
    Ambiguous ambiguous;
    std::vector<Cell> cells;
    int row = 0;
    int column = 0;
    int foreground = -1;
    int background = -1;
    std::string problem;

    static int paletteOf(int ansi) {
        constexpr std::array<int, 8> kPaletteOfAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
        return kPaletteOfAnsi[static_cast<std::size_t>(ansi)];
    }
    Cell& at(int r, int c) { return cells[static_cast<std::size_t>(r * width + c)]; }
    const Cell& at(int r, int c) const { return cells[static_cast<std::size_t>(r * width + c)]; }

    void sequence(const std::vector<int>& numbers, char final_byte) {
        const int count = numbers.empty() || numbers[0] == 0 ? 1 : numbers[0];
        switch (final_byte) {
            case 'H':
                row = (numbers.empty() ? 1 : numbers[0]) - 1;
                column = (numbers.size() < 2 ? 1 : numbers[1]) - 1;
                break;
            case 'C':
                column = std::min(width - 1, column + count);
                break;
            case 'B':
                row = std::min(kCellRows - 1, row + count);
                break;
            case 'K':
                if (!numbers.empty()) problem = "an erase other than to the line's end";
                for (int c = column; c < width; ++c) at(row, c) = Cell{U' ', -1, background};
                break;
            case 'm':
                for (const int n : numbers) {
                    if (n >= 30 && n <= 37) foreground = paletteOf(n - 30);
                    if (n >= 90 && n <= 97) foreground = paletteOf(n - 90) + 8;
                    if (n >= 40 && n <= 47) background = paletteOf(n - 40);
                    if (n >= 100 && n <= 107) background = paletteOf(n - 100) + 8;
                }
                break;
            default:
                problem = "an unexpected sequence";
        }
    }

    void character(char32_t character) {
        if (row < 0 || row >= kCellRows || column < 0 || column >= width) {
            problem = "a character off the screen";
            return;
        }
        at(row, column) = Cell{character, foreground, background};
        // The cell a wide character covers is left as it stands: what matters here is where
        // the next character lands.
        const int cells_wide = character > 0x7E && ambiguous == Ambiguous::kWide ? 2 : 1;
        column = std::min(width - 1, column + cells_wide);
    }

    void run(const std::string& bytes) {
        std::size_t i = 0;
        while (i < bytes.size() && problem.empty()) {
            if (bytes[i] == '\x1b') {
                if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
                    problem = "a lone escape";
                    return;
                }
                std::size_t end = i + 2;
                while (
                    end < bytes.size() &&
                    (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';')) {
                    ++end;
                }
                const std::string parameters = bytes.substr(i + 2, end - i - 2);
                std::vector<int> numbers;
                std::size_t start = 0;
                while (!parameters.empty() && start <= parameters.size()) {
                    const std::size_t semicolon = parameters.find(';', start);
                    numbers.push_back(std::stoi(parameters.substr(start, semicolon - start)));
                    if (semicolon == std::string::npos) break;
                    start = semicolon + 1;
                }
                if (end >= bytes.size()) {
                    problem = "a sequence cut short";
                    return;
                }
                sequence(numbers, bytes[end]);
                i = end + 1;
                continue;
            }
            const auto lead = static_cast<unsigned char>(bytes[i]);
            if (lead == '\r') {
                column = 0;
                ++i;
                continue;
            }
            if (lead == '\n') {
                if (row + 1 >= kCellRows) problem = "a line feed on the last row, which scrolls";
                ++row;
                ++i;
                continue;
            }
            if (lead < 0x20 || lead == 0x7F) {
                problem = "a control character " + std::to_string(lead);
                return;
            }
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            char32_t code_point = length == 1 ? char32_t{lead} : char32_t{lead} & (0x7Fu >> length);
            for (std::size_t k = 1; k < length; ++k) {
                code_point = (code_point << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
            }
            i += length;
            character(code_point);
        }
    }

    // Whether the terminal shows the cells (blanks need only their background), and nothing
    // past the grid's right edge.
    std::string differenceFrom(const CellGrid& grid) const {
        for (int r = 0; r < kCellRows; ++r) {
            for (int c = 0; c < width; ++c) {
                const Cell& shown = at(r, c);
                if (c >= kCellColumns) {
                    if (shown.character != U' ' || shown.background != -1) {
                        return "cell " + std::to_string(r) + "," + std::to_string(c) +
                               " past the grid was written";
                    }
                    continue;
                }
                const TextCell& expected = grid[cellIndex(r, c)];
                const char32_t character = expected.code == 0 || expected.code == 0x20
                                               ? U' '
                                               : cp437ToUnicode(expected.code);
                const bool same = shown.character == character &&
                                  shown.background == expected.background &&
                                  (character == U' ' || shown.foreground == expected.foreground);
                if (!same) return "cell " + std::to_string(r) + "," + std::to_string(c);
            }
        }
        return "";
    }
};

// Random screens, then random changes in runs of the same colour and single cells, read back
// through terminals of the grid's width and wider, that draw the ambiguous characters one or
// two cells wide: whatever the encoder chose to send, the cells are right and nothing past the
// grid is touched.
TEST(CellEncoderTest, RandomScreensAndChangesReadBackThroughPlainTerminals) {
    struct Case {
        int width;
        TinyTerminal::Ambiguous ambiguous;
    };
    for (const Case c : {Case{kCellColumns, TinyTerminal::Ambiguous::kNarrow},
                         Case{kCellColumns, TinyTerminal::Ambiguous::kWide},
                         Case{kCellColumns + 20, TinyTerminal::Ambiguous::kNarrow},
                         Case{kCellColumns + 20, TinyTerminal::Ambiguous::kWide}}) {
        std::mt19937 random(1234);
        CellEncoder encoder(ColourDepth::kSixteen, 1, 1);
        encoder.forget(c.width);
        TinyTerminal terminal(c.width, c.ambiguous);
        CellGrid cells{};
        for (int round = 0; round < 40; ++round) {
            SCOPED_TRACE("width " + std::to_string(c.width) + ", ambiguous " +
                         (c.ambiguous == TinyTerminal::Ambiguous::kWide ? "wide" : "narrow") +
                         ", seed 1234, round " + std::to_string(round));
            const int changes =
                round == 0 ? kCellRows * kCellColumns : 1 + static_cast<int>(random() % 40);
            for (int k = 0; k < changes; ++k) {
                // Half of the changes are runs of one colour, as text is, some of them blank.
                const auto start = static_cast<std::size_t>(random() % cells.size());
                const std::size_t length = random() % 2 == 0 ? 1 + random() % 30 : 1;
                const auto foreground = static_cast<std::uint8_t>(random() % 16);
                const auto background =
                    static_cast<std::uint8_t>(random() % 4 == 0 ? 0 : random() % 16);
                const bool ascii = random() % 2 == 0;
                for (std::size_t at = start; at < std::min(cells.size(), start + length); ++at) {
                    const auto code =
                        static_cast<std::uint8_t>(ascii ? 0x20 + random() % 0x5F : random() % 256);
                    cells[at] = TextCell{code, foreground, background};
                }
            }
            terminal.run(encoder.update(cells));
            ASSERT_EQ(terminal.problem, "");
            ASSERT_EQ(terminal.differenceFrom(cells), "");
        }
    }
}

TEST(CellEncoderTest, OnlyChangedCellsAreSentAndANonAsciiCellLeavesTheColumnUnknown) {
    CellEncoder encoder(ColourDepth::kSixteen, 1, 1);
    encoder.forget(kCellColumns);
    TinyTerminal terminal(kCellColumns, TinyTerminal::Ambiguous::kNarrow);
    for (TinyTerminal::Cell& cell : terminal.cells) cell = TinyTerminal::Cell{U'?', 1, 1};
    CellGrid cells{};
    terminal.run(encoder.update(cells));
    EXPECT_EQ(terminal.differenceFrom(cells), "");
    EXPECT_EQ(encoder.update(cells), "");

    cells[cellIndex(4, 9)] = TextCell{'A', 14, 0};
    cells[cellIndex(4, 10)] = TextCell{'B', 14, 0};
    EXPECT_EQ(encoder.update(cells), "\x1b[5;10H\x1b[93mAB");

    // The box corner may be drawn two cells wide: the cell after it is reached from the start
    // of the row.
    cells[cellIndex(4, 9)] = TextCell{0xC9, 15, 0};
    cells[cellIndex(4, 10)] = TextCell{0xCD, 15, 0};
    EXPECT_EQ(encoder.update(cells), "\x1b[5;10H\x1b[97m\xe2\x95\x94\r\x1b[10C\xe2\x95\x90");

    encoder.forget(kCellColumns);
    for (TinyTerminal::Cell& cell : terminal.cells) cell = TinyTerminal::Cell{U'?', 1, 1};
    terminal.run(encoder.update(cells));
    EXPECT_EQ(terminal.differenceFrom(cells), "");
}

// Between two changed cells the cursor takes the shortest way: the unchanged cells written
// again when they are a few plain characters in the colours in force, else a move relative to
// the cursor, from the start of the row after a character that may be wide, or absolute.
TEST(CellEncoderTest, GapsAreWrittenThroughOrCrossedByTheShortestMove) {
    const TextCell yellow_x{'x', 14, 0};
    struct Case {
        const char* name;
        std::vector<std::pair<int, TextCell>> shown;  // cells on show besides blanks
        std::vector<std::pair<int, TextCell>> changed;
        std::string bytes;
    };
    // The first screen leaves yellow and black in force when it shows a yellow cell.
    const std::vector<Case> cases = {
        {"one unchanged cell between",
         {{12, yellow_x}},
         {{11, yellow_x}, {13, yellow_x}},
         "\x1b[1;12Hxxx"},
        {"three unchanged blanks between",
         {},
         {{11, yellow_x}, {15, yellow_x}},
         "\x1b[1;12H\x1b[93mx   x"},
        {"ten cells between", {}, {{11, yellow_x}, {22, yellow_x}}, "\x1b[1;12H\x1b[93mx\x1b[10Cx"},
        {"a cell of another colour between",
         {{12, TextCell{'y', 12, 0}}},
         {{11, yellow_x}, {13, yellow_x}},
         "\x1b[1;12H\x1b[93mx\x1b[Cx"},
        {"a box line between",
         {{12, TextCell{0xCD, 14, 0}}},
         {{11, yellow_x}, {13, yellow_x}},
         "\x1b[1;12Hx\x1b[Cx"},
        {"after a box line",
         {},
         {{11, TextCell{0xCD, 14, 0}}, {12, yellow_x}},
         "\x1b[1;12H\x1b[93m\xe2\x95\x90\r\x1b[12Cx"},
        {"the next row",
         {},
         {{800 + 11, yellow_x}, {880 + 4, yellow_x}},
         "\x1b[11;12H\x1b[93mx\r\n\x1b[4Cx"},
        {"the start of a row three below",
         {},
         {{800 + 11, yellow_x}, {1040, yellow_x}},
         "\x1b[11;12H\x1b[93mx\r\n\n\nx"},
        {"far below",
         {},
         {{800 + 11, yellow_x}, {2000 + 40, yellow_x}},
         "\x1b[11;12H\x1b[93mx\x1b[26;41Hx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellEncoder encoder(ColourDepth::kSixteen, 1, 1);
        encoder.forget(kCellColumns + 1);
        CellGrid cells{};
        for (const auto& [index, cell] : c.shown) cells[static_cast<std::size_t>(index)] = cell;
        encoder.update(cells);
        for (const auto& [index, cell] : c.changed) cells[static_cast<std::size_t>(index)] = cell;
        EXPECT_EQ(encoder.update(cells), c.bytes);
    }
}

// A row whose end turned blank is erased to the terminal's right edge in one go when that edge
// is the grid's; in a wider terminal the blanks are written, so that nothing past the grid
// changes.
TEST(CellEncoderTest, ARowsBlankEndIsErasedOnlyWhereTheGridEndsTheLine) {
    CellGrid text{};
    for (int column = 0; column < 60; ++column) text[cellIndex(2, column)] = TextCell{'w', 7, 0};
    CellGrid shorter = text;
    for (int column = 20; column < 60; ++column) shorter[cellIndex(2, column)] = TextCell{};

    CellEncoder edge(ColourDepth::kSixteen, 1, 1);
    edge.forget(kCellColumns);
    edge.update(text);
    EXPECT_EQ(edge.update(shorter), "\x1b[3;21H\x1b[K");

    CellEncoder wider(ColourDepth::kSixteen, 1, 1);
    wider.forget(kCellColumns + 1);
    wider.update(text);
    EXPECT_EQ(wider.update(shorter), "\x1b[3;21H" + std::string(40, ' '));
}

TEST(CellEncoderTest, ColoursAsTheSixteenOrExactRgb) {
    EXPECT_EQ(CellEncoder::colourParameters(ColourDepth::kSixteen, 1, false), "34");
    EXPECT_EQ(CellEncoder::colourParameters(ColourDepth::kSixteen, 6, true), "43");
    EXPECT_EQ(CellEncoder::colourParameters(ColourDepth::kSixteen, 12, false), "91");
    EXPECT_EQ(CellEncoder::colourParameters(ColourDepth::kSixteen, 9, true), "104");
    EXPECT_EQ(CellEncoder::colourParameters(ColourDepth::kTrueColour, 6, false), "38;2;170;85;0");
    EXPECT_EQ(CellEncoder::colourParameters(ColourDepth::kTrueColour, 15, true),
              "48;2;255;255;255");
}

}  // namespace
}  // namespace zelk
