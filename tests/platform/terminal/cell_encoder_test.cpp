#include "platform/terminal/cell_encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/text/cp437.h"

namespace zelk {
namespace {

// A terminal that knows only what the encoder may send: absolute placement, SGR colours of the
// 16-colour kind, and UTF-8 characters each one cell wide.
struct TinyTerminal {
    struct Cell {
        char32_t character = U' ';
        int foreground = -1;
        int background = -1;
    };
    std::array<Cell, kCellRows * kCellColumns> cells{};
    int row = 0;
    int column = 0;
    int foreground = -1;
    int background = -1;
    std::string problem;

    static int paletteOf(int ansi) {
        constexpr std::array<int, 8> kPaletteOfAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
        return kPaletteOfAnsi[static_cast<std::size_t>(ansi)];
    }

    void run(const std::string& bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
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
                while (start <= parameters.size()) {
                    const std::size_t semicolon = parameters.find(';', start);
                    numbers.push_back(std::stoi(parameters.substr(start, semicolon - start)));
                    if (semicolon == std::string::npos) break;
                    start = semicolon + 1;
                }
                if (bytes[end] == 'H') {
                    row = numbers.at(0) - 1;
                    column = numbers.at(1) - 1;
                } else if (bytes[end] == 'm') {
                    for (const int n : numbers) {
                        if (n >= 30 && n <= 37) foreground = paletteOf(n - 30);
                        if (n >= 90 && n <= 97) foreground = paletteOf(n - 90) + 8;
                        if (n >= 40 && n <= 47) background = paletteOf(n - 40);
                        if (n >= 100 && n <= 107) background = paletteOf(n - 100) + 8;
                    }
                } else {
                    problem = "an unexpected sequence";
                    return;
                }
                i = end + 1;
                continue;
            }
            const auto lead = static_cast<unsigned char>(bytes[i]);
            if (lead < 0x20 || lead == 0x7F) {
                problem = "a control character " + std::to_string(lead);
                return;
            }
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            char32_t character = length == 1 ? char32_t{lead} : char32_t{lead} & (0x7Fu >> length);
            for (std::size_t k = 1; k < length; ++k) {
                character = (character << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
            }
            i += length;
            if (row < 0 || row >= kCellRows || column < 0 || column >= kCellColumns) {
                problem = "a character off the grid";
                return;
            }
            cells[static_cast<std::size_t>(row * kCellColumns + column)] =
                Cell{character, foreground, background};
            ++column;
        }
    }

    // Whether the terminal shows the cells (blanks need only their background).
    std::string differenceFrom(const CellGrid& grid) const {
        for (std::size_t i = 0; i < grid.size(); ++i) {
            const TextCell& expected = grid[i];
            const Cell& shown = cells[i];
            const char32_t character =
                expected.code == 0 || expected.code == 0x20 ? U' ' : cp437ToUnicode(expected.code);
            const bool same = shown.character == character &&
                              shown.background == expected.background &&
                              (character == U' ' || shown.foreground == expected.foreground);
            if (!same) return "cell " + std::to_string(i);
        }
        return "";
    }
};

TEST(CellEncoderTest, RandomScreensAndChangesReadBackThroughAPlainTerminal) {
    std::mt19937 random(1234);
    CellEncoder encoder(ColourDepth::kSixteen, 1, 1);
    TinyTerminal terminal;
    CellGrid cells{};
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("seed 1234, round " + std::to_string(round));
        const int changes =
            round == 0 ? kCellRows * kCellColumns : 1 + static_cast<int>(random() % 200);
        for (int k = 0; k < changes; ++k) {
            TextCell& cell = cells[random() % cells.size()];
            cell = TextCell{static_cast<std::uint8_t>(random() % 256),
                            static_cast<std::uint8_t>(random() % 16),
                            static_cast<std::uint8_t>(random() % 16)};
        }
        terminal.run(encoder.update(cells));
        ASSERT_EQ(terminal.problem, "");
        ASSERT_EQ(terminal.differenceFrom(cells), "");
    }
}

TEST(CellEncoderTest, OnlyChangedCellsAreSentAndEachNonAsciiCellIsPlacedAnew) {
    CellEncoder encoder(ColourDepth::kSixteen, 1, 1);
    CellGrid cells{};
    EXPECT_GT(encoder.update(cells).size(), 2400u);
    EXPECT_EQ(encoder.update(cells), "");

    cells[cellIndex(4, 9)] = TextCell{'A', 14, 0};
    cells[cellIndex(4, 10)] = TextCell{'B', 14, 0};
    EXPECT_EQ(encoder.update(cells), "\x1b[5;10H\x1b[93mAB");

    // The box corner may be drawn two cells wide: the cell after it is placed on its own.
    cells[cellIndex(4, 9)] = TextCell{0xC9, 15, 0};
    cells[cellIndex(4, 10)] = TextCell{0xCD, 15, 0};
    EXPECT_EQ(encoder.update(cells), "\x1b[5;10H\x1b[97m\xe2\x95\x94\x1b[5;11H\xe2\x95\x90");

    encoder.forget();
    EXPECT_GT(encoder.update(cells).size(), 2400u);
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
