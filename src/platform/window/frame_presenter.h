#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/display/frame_region.h"
#include "core/display/framebuffer.h"
#include "platform/window/changed_spans.h"
#include "platform/window/frame_scaler.h"
#include "platform/window/sharp_scaler.h"

namespace zelk {

// A window's surface of 32-bit pixels, row after row, as the presenter draws into it.
struct WindowPixels {
    std::uint8_t* pixels = nullptr;
    std::size_t pitch_bytes = 0;
    int width_px = 0;
    int height_px = 0;

    friend bool operator==(const WindowPixels&, const WindowPixels&) = default;
};

// A rectangle of the window, in the window's own pixels.
struct WindowRect {
    int x_px = 0;
    int y_px = 0;
    int width_px = 0;
    int height_px = 0;

    friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// How a window whose size lies between whole-number scales of the picture is filled.
enum class PictureScaling {
    // The largest whole-number scale, unless that leaves more than a quarter of the window's
    // width or height unused: then the largest 4:3 area, scaled sharply (see SharpScaler).
    kSharp,
    // Always the largest whole-number scale, centred on black.
    kWholeNumbers,
};

// Where the picture lies in a window and how it is scaled.
struct PictureLayout {
    int left_px = 0;
    int top_px = 0;
    int width_px = 0;
    int height_px = 0;
    // Device pixels per pixel of the frame; 0 when the picture is scaled sharply to its size.
    int whole_scale = 1;

    friend bool operator==(const PictureLayout&, const PictureLayout&) = default;
};

// Keeps the frame a window shows and brings the window's pixels up to date with each new
// frame: the picture centred on black, at the largest whole-number scale that fits or, between
// whole-number scales, filling the largest 4:3 area (PictureScaling). Only the cells' worth of
// pixels (8 across, 1 down) that differ from what the window shows are converted, and only the
// rectangles that hold them are sent again (ChangedSpans): a menu step costs the two text rows
// it changed, a page turn the cells where the new page differs from the old.
class FramePresenter {
  public:
    explicit FramePresenter(PictureScaling scaling = PictureScaling::kSharp) : scaling_(scaling) {}

    // The largest whole-number scale at which the picture fits the window (never below 1).
    static int scaleFor(int width_px, int height_px);
    static PictureLayout layoutFor(int width_px, int height_px, PictureScaling scaling);
    // Whether the picture fits the window at all, at scale 1.
    static bool fits(int width_px, int height_px);

    // Takes the changed region of the frame into the shown frame; outside it the frame is as
    // shown already, so nothing there is read.
    void takeFrame(const Framebuffer& frame, const FrameRegion& changed);
    // The window's pixels were lost (uncovered, resized, drawn by other means): the next draw
    // draws all of them.
    void redrawAll() { redraw_all_ = true; }
    // Draws what changed since the last draw into the window and returns the rectangles it
    // wrote, for the window to send. A window whose pixels, size or colours differ from the
    // last draw's is drawn whole; one too small for the picture is not drawn into at all.
    const std::vector<WindowRect>& draw(const WindowPixels& window,
                                        const PixelOfColour& pixel_of_colour);

    FramePixels shown() const { return shown_; }

    // What sending one more rectangle costs the window, as the bytes of its pixels that could be
    // sent for the same. A rectangle narrower than the window costs the X server a request of its
    // own and a copy through a scratch picture of the shared memory; on Xvfb page turns cost it
    // least when a rectangle counts as four kibibytes (32 rows of a chunk at scale 2).
    static constexpr std::size_t kRectangleCostBytes = 4096;
    // A rectangle at least this share of the window's width is sent as whole rows of it.
    static constexpr int kWholeRowsShareNumerator = 9;
    static constexpr int kWholeRowsShareDenominator = 16;

  private:
    void takeRow(const Framebuffer& frame, int y_px, int left_px, int right_px);
    PictureLayout layoutOf(const WindowPixels& window);
    void drawWhole(const WindowPixels& window, const PixelOfColour& pixel_of_colour);
    void drawChangedChunks(const WindowPixels& window, const PixelOfColour& pixel_of_colour);
    void convertChangedChunks(const WindowPixels& window, const PixelOfColour& pixel_of_colour);
    void sendWideOnesAsWholeRows(int window_width_px);
    std::uint8_t* shownRow(int y_px) {
        return shown_.data() + static_cast<std::size_t>(y_px) * Framebuffer::kWidthPx;
    }
    void forgetChanges();

    PictureScaling scaling_;
    // For the layout of the last draw when it is scaled sharply.
    std::optional<SharpScaler> sharp_;
    // A plain copy of the pixels, without the frame's note of the glyphs in its cells, which
    // every write of a row would clear.
    std::array<std::uint8_t, Framebuffer::kWidthPx * Framebuffer::kHeightPx> shown_{};
    // What was taken since the last draw and differs from what the window shows, a bit for
    // each chunk of each row.
    std::array<ChunkMask, Framebuffer::kHeightPx> changed_{};
    ChangedSpans spans_;
    bool redraw_all_ = true;
    WindowPixels last_window_;
    PixelOfColour last_pixel_of_colour_{};
    std::vector<WindowRect> written_;
    std::vector<WindowRect> sending_;
};

}  // namespace zelk
