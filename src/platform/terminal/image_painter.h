#pragma once

#include "platform/terminal/terminal_painter.h"

namespace zelk {

// The frame as a picture in the terminal's own pixels, at the largest whole-number scale that
// fits where the terminal tells its size in pixels, else at 1.
class ImagePainter : public TerminalPainter {
  public:
    enum class Protocol { kSixel, kKitty };

    explicit ImagePainter(Protocol protocol) : protocol_(protocol) {}

    bool fits(const TerminalGeometry& geometry) const override;
    std::string tooSmallMessage() const override;
    void restart(const TerminalGeometry& geometry) override;
    std::string paint(const Framebuffer& frame, const FrameRegion& changed) override;
    void keep(const Framebuffer& frame, const FrameRegion& changed) override;
    std::string repaint() override;
    std::string enterModes() const override;
    std::string leaveModes() const override;

    int scale() const { return scale_; }
    // The largest whole-number scale at which the frame fits the terminal's pixels, else 1.
    static int scaleFor(const TerminalGeometry& geometry);

  private:
    // The first frame row of a band that starts on a terminal cell row at or above top_px, and
    // that cell row (from 0).
    struct BandStart {
        int top_px;
        int cell_row;
    };
    BandStart bandStartFor(int top_px) const;

    Protocol protocol_;
    TerminalGeometry geometry_;
    int scale_ = 1;
    bool whole_ = true;
    // The last frame given, for a repaint.
    Framebuffer frame_;
    bool has_frame_ = false;
};

}  // namespace zelk
