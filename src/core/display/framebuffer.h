#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/display/font.h"

namespace zelk {

// A cell of the 80 by 30 grid that holds exactly one glyph of the font in one colour on black,
// as text is drawn.
struct CellGlyph {
    std::uint8_t code = 0;
    std::uint8_t ink = 0;
    friend bool operator==(const CellGlyph&, const CellGlyph&) = default;
};

// The 640 by 480 screen as colour indices 0 to 15, one byte a pixel, row after row. It also
// keeps which cells hold a glyph drawn whole on the grid, so that a reader of the frame as text
// (the terminal's cells) need not read those cells' pixels back; anything else that writes into
// a cell makes it unknown again, and the pixels stay what the screen is.
class Framebuffer {
  public:
    static constexpr int kWidthPx = 640;
    static constexpr int kHeightPx = 480;
    static constexpr int kColumns = kWidthPx / kGlyphWidthPx;
    static constexpr int kRows = kHeightPx / kGlyphHeightPx;

    std::uint8_t at(int x_px, int y_px) const { return pixels_[index(x_px, y_px)]; }
    void set(int x_px, int y_px, std::uint8_t colour) {
        pixels_[index(x_px, y_px)] = colour;
        forgetCell(y_px / kGlyphHeightPx, x_px / kGlyphWidthPx);
    }
    std::span<std::uint8_t, kWidthPx> row(int y_px) {
        forgetCellRow(y_px / kGlyphHeightPx);
        return std::span<std::uint8_t, kWidthPx>(&pixels_[index(0, y_px)], kWidthPx);
    }
    std::span<const std::uint8_t, kWidthPx> row(int y_px) const {
        return std::span<const std::uint8_t, kWidthPx>(&pixels_[index(0, y_px)], kWidthPx);
    }
    std::span<const std::uint8_t> pixels() const { return pixels_; }
    std::span<std::uint8_t> pixels() {
        cells_.fill(kUnknownCell);
        return pixels_;
    }
    void fill(std::uint8_t colour);

    // Draws the glyph of code in ink on black over the cell (row and column from 0).
    void drawGlyph(int row, int column, std::uint8_t code, std::uint8_t ink);
    // The glyph the cell holds, when it was drawn there by drawGlyph (or the cell is all black)
    // and nothing has written into it since.
    std::optional<CellGlyph> cellGlyph(int row, int column) const {
        const Cell& cell = cells_[cellIndex(row, column)];
        if (!cell.known) return std::nullopt;
        return cell.glyph;
    }

    // Two frames are equal when they show the same.
    friend bool operator==(const Framebuffer& a, const Framebuffer& b) {
        return a.pixels_ == b.pixels_;
    }

  private:
    struct Cell {
        CellGlyph glyph;
        bool known = true;  // a new frame is black, which any glyph in black is
    };
    static constexpr Cell kUnknownCell{CellGlyph{}, false};

    static constexpr std::size_t index(int x_px, int y_px) {
        return static_cast<std::size_t>(y_px) * kWidthPx + static_cast<std::size_t>(x_px);
    }
    static constexpr std::size_t cellIndex(int row, int column) {
        return static_cast<std::size_t>(row) * kColumns + static_cast<std::size_t>(column);
    }
    void forgetCell(int row, int column) { cells_[cellIndex(row, column)] = kUnknownCell; }
    void forgetCellRow(int row);

    std::array<std::uint8_t, kWidthPx * kHeightPx> pixels_{};
    std::array<Cell, kColumns * kRows> cells_{};
};

}  // namespace zelk
