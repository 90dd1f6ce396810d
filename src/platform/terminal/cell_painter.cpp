/*
 * Turns frames into text cells kept in cells_, which the encoder compares with what the terminal
 * shows, so a frame that was only kept goes out with the next paint.
 */
#include "platform/terminal/cell_painter.h"

#include "platform/terminal/too_small_notice.h"

namespace zelk {

bool CellPainter::fits(const TerminalGeometry& geometry) const {
    return geometry.columns >= kCellColumns && geometry.rows >= kCellRows;
}

std::string CellPainter::tooSmallMessage(const TerminalGeometry& geometry) const {
    return TooSmallNotice::needsCharacters(kCellColumns, kCellRows, geometry);
}

void CellPainter::restart(const TerminalGeometry& geometry) {
    terminal_columns_ = geometry.columns;
    encoder_.forget(terminal_columns_);
}

std::string CellPainter::paint(const Framebuffer& frame, const FrameRegion& changed) {
    keep(frame, changed);
    return encoder_.update(cells_);
}

void CellPainter::keep(const Framebuffer& frame, const FrameRegion& changed) {
    // The first frame is rendered whole whatever changed says, since cells_ holds nothing drawn
    // yet.
    renderer_.render(frame, has_cells_ ? changed : FrameRegion::whole(), cells_);
    has_cells_ = true;
}

std::string CellPainter::repaint() {
    if (!has_cells_) return {};
    // Without this, cells already sent would count as unchanged and be left out.
    encoder_.forget(terminal_columns_);
    return encoder_.update(cells_);
}

}  // namespace zelk
