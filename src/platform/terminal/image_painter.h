#pragma once

#include "platform/terminal/picture_limit.h"
#include "platform/terminal/terminal_painter.h"

namespace zelk {

// The frame as a picture in the terminal's own pixels, at the largest whole-number scale that
// fits where the terminal tells its size in pixels (else at 1), within the largest picture the
// terminal says it draws, and never beyond kLargestScale.
class ImagePainter : public TerminalPainter {
  public:
    enum class Protocol { kSixel, kKitty };

    // Past 6 the picture (3840x2880, three times 1280x960 each way) would outgrow the screens
    // made: 2880 pixels is the height of a 5K screen. It bounds every picture's bytes and the
    // memory that makes them, whatever size a terminal reports.
    static constexpr int kLargestScale = 6;

    explicit ImagePainter(Protocol protocol, PictureLimit limit = {})
        : protocol_(protocol), limit_(limit) {}

    bool fits(const TerminalGeometry& geometry) const override;
    std::string tooSmallMessage(const TerminalGeometry& geometry) const override;
    void restart(const TerminalGeometry& geometry) override;
    std::string paint(const Framebuffer& frame, const FrameRegion& changed) override;
    void keep(const Framebuffer& frame, const FrameRegion& changed) override;
    std::string repaint() override;
    std::string enterModes() const override;
    std::string leaveModes() const override;

    int scale() const { return scale_; }
    // The largest whole-number scale up to kLargestScale at which the frame fits the terminal's
    // pixels (1 where they are not known) and the limit; 0 where not even 1 does.
    static int scaleFor(const TerminalGeometry& geometry, const PictureLimit& limit);

  private:
    // The first frame row of a band that starts on a terminal cell row at or above top_px, and
    // that cell row (from 0).
    struct BandStart {
        int top_px;
        int cell_row;
    };
    BandStart bandStartFor(int top_px) const;
    bool limitHoldsTheFrame() const;

    Protocol protocol_;
    PictureLimit limit_;
    TerminalGeometry geometry_;
    int scale_ = 1;
    bool whole_ = true;
    // The last frame given, for a repaint.
    Framebuffer frame_;
    bool has_frame_ = false;
};

}  // namespace zelk
