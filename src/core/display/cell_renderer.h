#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/display/frame_region.h"
#include "core/display/framebuffer.h"
#include "core/display/text_cell.h"

namespace zelk {

// Reads the 640 by 480 frame back as 80 by 30 cells of glyphs and colours. A cell that holds
// one glyph of the font in two colours becomes that glyph; a glyph drawn off the grid (the
// title as it slides, a block placed at any pixel) goes to the cell nearest to where it lies,
// so it moves from cell to cell as it moves on the screen; what is left is shown as the glyph
// nearest to the cell's pixels.
class CellRenderer {
  public:
    CellRenderer();

    // Renders the cell rows the changed region touches, and their neighbours, into cells.
    void render(const Framebuffer& frame, const FrameRegion& changed, CellGrid& cells) const;

    // A cell's pixels as one bit each (16 rows of 8, the leftmost pixel of the top row the
    // highest bit), split into two words for the lookup.
    struct Bitmap {
        std::uint64_t top = 0;
        std::uint64_t bottom = 0;
        friend bool operator==(const Bitmap&, const Bitmap&) = default;
    };

  private:
    struct Window;

    static constexpr std::size_t kTableSize = 1024;
    struct Slot {
        Bitmap bitmap;
        int code = -1;
    };

    int findGlyph(const Bitmap& bitmap) const;
    void insertGlyph(const Bitmap& bitmap, int code);
    static std::size_t slotOf(const Bitmap& bitmap);
    bool knownCell(const Framebuffer& frame, int row, int column, TextCell& cell) const;
    bool quickCell(const Framebuffer& frame, int row, int column, TextCell& cell) const;
    std::optional<TextCell> exactCell(const Window& window) const;
    TextCell solidCell(std::uint8_t colour) const;
    int nearestGlyph(const Bitmap& bitmap) const;

    // How a cell that holds a code's glyph in some colour on black reads: as the first code
    // whose glyph looks the same, or as a blank when the glyph leaves the cell empty.
    enum class Shape : std::uint8_t { kGlyph, kEmpty };
    struct DrawnGlyph {
        Shape shape = Shape::kEmpty;
        std::uint8_t code = TextCell::kBlank;
    };

    std::array<Slot, kTableSize> table_{};
    std::array<Bitmap, 256> glyph_bitmaps_{};
    std::array<DrawnGlyph, 256> drawn_glyphs_{};
    // The code whose glyph fills its cell (the full block).
    std::uint8_t solid_code_ = TextCell::kBlank;
};

}  // namespace zelk
