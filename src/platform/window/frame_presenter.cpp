#include "platform/window/frame_presenter.h"

#include <algorithm>
#include <cstring>

#include "core/colour.h"

namespace zelk {

namespace {

// Changed rows closer together than a text row go out as one rectangle: converting the few
// unchanged rows between them costs less than one more rectangle for the window to send, and a
// page of text becomes one rectangle instead of one for each line of glyphs.
constexpr int kLongestJoinedGapPx = 16;

struct Layout {
    int scale;
    int left_px;
    int top_px;
};

Layout layoutOf(const WindowPixels& window) {
    const int scale = FramePresenter::scaleFor(window.width_px, window.height_px);
    return {scale, (window.width_px - Framebuffer::kWidthPx * scale) / 2,
            (window.height_px - Framebuffer::kHeightPx * scale) / 2};
}

void fill(const WindowPixels& window, int left_px, int top_px, int right_px, int bottom_px,
          std::uint32_t pixel) {
    for (int y = top_px; y < bottom_px; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(window.pixels + static_cast<std::size_t>(y) *
                                                                         window.pitch_bytes);
        std::fill(row + left_px, row + right_px, pixel);
    }
}

}  // namespace

int FramePresenter::scaleFor(int width_px, int height_px) {
    const int scale =
        std::min(width_px / Framebuffer::kWidthPx, height_px / Framebuffer::kHeightPx);
    return std::max(1, scale);
}

bool FramePresenter::fits(int width_px, int height_px) {
    return width_px >= Framebuffer::kWidthPx && height_px >= Framebuffer::kHeightPx;
}

void FramePresenter::takeFrame(const Framebuffer& frame, const FrameRegion& changed) {
    const int left = std::clamp(changed.left_px, 0, Framebuffer::kWidthPx);
    const int right = std::clamp(changed.right_px, left, Framebuffer::kWidthPx);
    const int top = std::clamp(changed.top_px, 0, Framebuffer::kHeightPx);
    const int bottom = std::clamp(changed.bottom_px, top, Framebuffer::kHeightPx);
    const auto width = static_cast<std::size_t>(right - left);
    if (width == 0) return;
    bool any_changed = false;
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* in = frame.row(y).data() + left;
        std::uint8_t* shown = shown_.row(y).data() + left;
        if (std::memcmp(in, shown, width) == 0) continue;
        std::memcpy(shown, in, width);
        row_changed_[static_cast<std::size_t>(y)] = true;
        any_changed = true;
    }
    if (!any_changed) return;
    changed_left_px_ = std::min(changed_left_px_, left);
    changed_right_px_ = std::max(changed_right_px_, right);
}

const std::vector<WindowRect>& FramePresenter::draw(const WindowPixels& window,
                                                    const PixelOfColour& pixel_of_colour) {
    written_.clear();
    if (!fits(window.width_px, window.height_px)) {
        // Drawn by other means, if at all: whatever comes next must draw everything again.
        redraw_all_ = true;
        return written_;
    }
    if (redraw_all_ || !(window == last_window_) || pixel_of_colour != last_pixel_of_colour_) {
        drawWhole(window, pixel_of_colour);
        redraw_all_ = false;
        last_window_ = window;
        last_pixel_of_colour_ = pixel_of_colour;
    } else {
        drawChangedRows(window, pixel_of_colour);
    }
    forgetChanges();
    return written_;
}

// The border first, then the picture: each pixel of the window is written once.
void FramePresenter::drawWhole(const WindowPixels& window, const PixelOfColour& pixel_of_colour) {
    const Layout layout = layoutOf(window);
    const int right_px = layout.left_px + Framebuffer::kWidthPx * layout.scale;
    const int bottom_px = layout.top_px + Framebuffer::kHeightPx * layout.scale;
    const std::uint32_t black = pixel_of_colour[colour::kBlack];
    fill(window, 0, 0, window.width_px, layout.top_px, black);
    fill(window, 0, bottom_px, window.width_px, window.height_px, black);
    fill(window, 0, layout.top_px, layout.left_px, bottom_px, black);
    fill(window, right_px, layout.top_px, window.width_px, bottom_px, black);
    std::uint8_t* picture = window.pixels +
                            static_cast<std::size_t>(layout.top_px) * window.pitch_bytes +
                            static_cast<std::size_t>(layout.left_px) * sizeof(std::uint32_t);
    scaleFrame(shown_, pixel_of_colour, layout.scale, picture, window.pitch_bytes);
    written_.push_back({0, 0, window.width_px, window.height_px});
}

void FramePresenter::drawChangedRows(const WindowPixels& window,
                                     const PixelOfColour& pixel_of_colour) {
    const Layout layout = layoutOf(window);
    std::uint8_t* picture = window.pixels +
                            static_cast<std::size_t>(layout.top_px) * window.pitch_bytes +
                            static_cast<std::size_t>(layout.left_px) * sizeof(std::uint32_t);
    int y = 0;
    while (y < Framebuffer::kHeightPx) {
        if (!row_changed_[static_cast<std::size_t>(y)]) {
            ++y;
            continue;
        }
        int last_changed = y;
        for (int next = y + 1;
             next < Framebuffer::kHeightPx && next - last_changed <= kLongestJoinedGapPx; ++next) {
            if (row_changed_[static_cast<std::size_t>(next)]) last_changed = next;
        }
        const FrameRegion band{changed_left_px_, y, changed_right_px_, last_changed + 1};
        scaleRegion(shown_, band, pixel_of_colour, layout.scale, picture, window.pitch_bytes);
        written_.push_back({layout.left_px + band.left_px * layout.scale,
                            layout.top_px + band.top_px * layout.scale,
                            band.widthPx() * layout.scale, band.heightPx() * layout.scale});
        y = band.bottom_px;
    }
}

void FramePresenter::forgetChanges() {
    row_changed_.fill(false);
    changed_left_px_ = Framebuffer::kWidthPx;
    changed_right_px_ = 0;
}

}  // namespace zelk
