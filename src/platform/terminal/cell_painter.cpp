#include "platform/terminal/cell_painter.h"

namespace zelk {

bool CellPainter::fits(const TerminalGeometry& geometry) const {
    return geometry.columns >= kCellColumns && geometry.rows >= kCellRows;
}

std::string CellPainter::tooSmallMessage() const {
    return "ZELK Viewer needs a terminal of at least 80x30 characters: please make it larger.";
}

void CellPainter::restart(const TerminalGeometry&) {
    encoder_.forget();
    whole_ = true;
}

std::string CellPainter::paint(const Framebuffer& frame, const FrameRegion& changed) {
    renderer_.render(frame, whole_ ? FrameRegion::whole() : changed, cells_);
    whole_ = false;
    return encoder_.update(cells_);
}

}  // namespace zelk
