#pragma once

#include <array>
#include <cstdint>

namespace zelk {

// One terminal cell as the cell mode shows it: a code page 437 glyph in a foreground colour on
// a background colour, both palette indices.
struct TextCell {
    static constexpr std::uint8_t kBlank = 0x20;

    std::uint8_t code = kBlank;
    std::uint8_t foreground = 0;
    std::uint8_t background = 0;

    friend bool operator==(const TextCell&, const TextCell&) = default;
};

inline constexpr int kCellRows = 30;
inline constexpr int kCellColumns = 80;

// The 80 by 30 screen as cells, row after row.
using CellGrid = std::array<TextCell, kCellRows * kCellColumns>;

constexpr std::size_t cellIndex(int row, int column) {
    return static_cast<std::size_t>(row) * kCellColumns + static_cast<std::size_t>(column);
}

}  // namespace zelk
