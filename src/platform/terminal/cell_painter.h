#pragma once

#include "core/display/cell_renderer.h"
#include "platform/terminal/cell_encoder.h"
#include "platform/terminal/terminal_painter.h"

namespace zelk {

// Each screen cell as one terminal cell: its glyph as Unicode text in its colours.
class CellPainter : public TerminalPainter {
  public:
    explicit CellPainter(ColourDepth depth) : encoder_(depth, 1, 1) {}

    bool fits(const TerminalGeometry& geometry) const override;
    std::string tooSmallMessage(const TerminalGeometry& geometry) const override;
    void restart(const TerminalGeometry& geometry) override;
    std::string paint(const Framebuffer& frame, const FrameRegion& changed) override;
    void keep(const Framebuffer& frame, const FrameRegion& changed) override;
    std::string repaint() override;

  private:
    CellRenderer renderer_;
    CellEncoder encoder_;
    // The cells of the last frame given: all a repaint needs.
    CellGrid cells_{};
    bool has_cells_ = false;
    int terminal_columns_ = 0;
};

}  // namespace zelk
