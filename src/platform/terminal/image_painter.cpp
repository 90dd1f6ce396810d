#include "platform/terminal/image_painter.h"

#include <algorithm>

#include "platform/terminal/kitty_encoder.h"
#include "platform/terminal/sixel_encoder.h"
#include "platform/terminal/too_small_notice.h"

namespace zelk {

namespace {

constexpr int kNeededColumns = 80;
constexpr int kNeededRows = 30;

// Sixel: after an image the cursor stays beside its last row instead of going below it, so an
// image that ends on the terminal's last row does not scroll the screen.
constexpr std::string_view kSixelCursorBesideImage = "\x1b[?8452h";
constexpr std::string_view kSixelCursorBelowImage = "\x1b[?8452l";
// Kitty: the image and its data go when the viewer leaves.
constexpr std::string_view kKittyDeleteImage = "\x1b_Ga=d,d=I,i=1,q=2\x1b\\";

std::string cursorTo(int row, int column) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

int ImagePainter::scaleFor(const TerminalGeometry& geometry, const PictureLimit& limit) {
    int scale = geometry.knowsPixels()
                    ? std::min({kLargestScale, geometry.width_px / Framebuffer::kWidthPx,
                                geometry.height_px / Framebuffer::kHeightPx})
                    : 1;
    if (limit.known()) {
        scale = std::min({scale, limit.width_px / Framebuffer::kWidthPx,
                          limit.height_px / Framebuffer::kHeightPx});
    }
    return scale;
}

bool ImagePainter::fits(const TerminalGeometry& geometry) const {
    if (scaleFor(geometry, limit_) < 1) return false;
    return geometry.knowsPixels() ||
           (geometry.columns >= kNeededColumns && geometry.rows >= kNeededRows);
}

std::string ImagePainter::tooSmallMessage(const TerminalGeometry& geometry) const {
    if (!limitHoldsTheFrame()) {
        return TooSmallNotice::needsLargerPictures(Framebuffer::kWidthPx, Framebuffer::kHeightPx,
                                                   limit_);
    }
    if (geometry.knowsPixels()) {
        return TooSmallNotice::needsPixels(Framebuffer::kWidthPx, Framebuffer::kHeightPx, geometry);
    }
    return TooSmallNotice::needsCharacters(kNeededColumns, kNeededRows, geometry);
}

bool ImagePainter::limitHoldsTheFrame() const {
    return !limit_.known() ||
           (limit_.width_px >= Framebuffer::kWidthPx && limit_.height_px >= Framebuffer::kHeightPx);
}

void ImagePainter::restart(const TerminalGeometry& geometry) {
    geometry_ = geometry;
    scale_ = std::max(1, scaleFor(geometry, limit_));
    whole_ = true;
}

ImagePainter::BandStart ImagePainter::bandStartFor(int top_px) const {
    // A sixel image starts at the top of the cursor's cell, so a band starts on a cell row
    // whose top is a whole frame row at this scale.
    const int cell_height_px = geometry_.cellHeightPx();
    for (int cell_row = top_px * scale_ / cell_height_px; cell_row > 0; --cell_row) {
        if (cell_row * cell_height_px % scale_ == 0) {
            return {cell_row * cell_height_px / scale_, cell_row};
        }
    }
    return {0, 0};
}

void ImagePainter::keep(const Framebuffer& frame, const FrameRegion& changed) {
    // A frame kept unshown must come whole when it is shown.
    if (!changed.empty()) whole_ = true;
    frame_ = frame;
    has_frame_ = true;
}

std::string ImagePainter::repaint() {
    if (!has_frame_) return {};
    whole_ = true;
    return paint(frame_, FrameRegion::whole());
}

std::string ImagePainter::paint(const Framebuffer& frame, const FrameRegion& changed) {
    if (&frame != &frame_) {
        frame_ = frame;
        has_frame_ = true;
    }
    const bool whole = whole_ || changed == FrameRegion::whole();
    whole_ = false;
    if (protocol_ == Protocol::kKitty) {
        if (whole) return cursorTo(1, 1) + KittyEncoder::transmit(frame, scale_);
        if (changed.empty()) return {};
        return KittyEncoder::replaceRows(frame, changed.top_px, changed.bottom_px, scale_);
    }
    if (whole || geometry_.cellHeightPx() == 0) {
        return cursorTo(1, 1) + SixelEncoder::encode(frame, 0, Framebuffer::kHeightPx, scale_);
    }
    if (changed.empty()) return {};
    const BandStart start = bandStartFor(changed.top_px);
    return cursorTo(start.cell_row + 1, 1) +
           SixelEncoder::encode(frame, start.top_px, changed.bottom_px, scale_);
}

std::string ImagePainter::enterModes() const {
    return protocol_ == Protocol::kSixel ? std::string(kSixelCursorBesideImage) : std::string();
}

std::string ImagePainter::leaveModes() const {
    return protocol_ == Protocol::kSixel ? std::string(kSixelCursorBelowImage)
                                         : std::string(kKittyDeleteImage);
}

}  // namespace zelk
