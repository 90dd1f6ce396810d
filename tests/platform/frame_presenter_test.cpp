#include "platform/window/frame_presenter.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/colour.h"

namespace zelk {
namespace {

constexpr std::uint32_t kUntouched = 0xDEADBEEF;
constexpr int kTextRowPx = 16;
// A window of 1400x1000 pixels shows the picture at scale 2, 60 pixels from the left and 20
// from the top.
constexpr int kWindowWidthPx = 1400;
constexpr int kWindowHeightPx = 1000;
constexpr int kScale = 2;
constexpr int kLeftPx = 60;
constexpr int kTopPx = 20;

PixelOfColour opaquePalette() {
    PixelOfColour pixel_of_colour{};
    for (std::size_t i = 0; i < pixel_of_colour.size(); ++i)
        pixel_of_colour[i] = 0xFF000000u | kVgaPaletteRgb[i];
    return pixel_of_colour;
}

// Text rows 1 to 30 as a menu shows them: every row a line of yellow cells on black, the
// highlighted one white.
Framebuffer menuWithHighlightOn(int highlighted_row) {
    Framebuffer frame;
    for (int row = 1; row <= 30; ++row) {
        const auto ink = static_cast<std::uint8_t>(row == highlighted_row ? colour::kBrightWhite
                                                                          : colour::kYellow);
        for (int y = (row - 1) * kTextRowPx + 2; y < row * kTextRowPx - 2; ++y) {
            for (int x = 0; x < 400; x += 2) frame.set(x, y, ink);
        }
    }
    return frame;
}

class Window {
  public:
    Window(int width_px = kWindowWidthPx, int height_px = kWindowHeightPx)
        : width_px_(width_px),
          height_px_(height_px),
          pixels_(static_cast<std::size_t>(width_px) * static_cast<std::size_t>(height_px),
                  kUntouched) {}

    WindowPixels pixels() {
        return {reinterpret_cast<std::uint8_t*>(pixels_.data()),
                static_cast<std::size_t>(width_px_) * sizeof(std::uint32_t), width_px_, height_px_};
    }
    void forget() { std::fill(pixels_.begin(), pixels_.end(), kUntouched); }
    std::uint32_t at(int x, int y) const {
        return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_px_) +
                       static_cast<std::size_t>(x)];
    }

    // Fails at the first pixel inside the rectangles that is not the frame's, scaled, and at
    // the first pixel outside them that was written.
    void expectOnly(const std::vector<WindowRect>& rects, const Framebuffer& frame,
                    const PixelOfColour& pixel_of_colour) const {
        for (int y = 0; y < height_px_; ++y) {
            for (int x = 0; x < width_px_; ++x) {
                bool inside = false;
                for (const WindowRect& rect : rects) {
                    inside = inside || (x >= rect.x_px && x < rect.x_px + rect.width_px &&
                                        y >= rect.y_px && y < rect.y_px + rect.height_px);
                }
                const int frame_x = (x - kLeftPx) / kScale;
                const int frame_y = (y - kTopPx) / kScale;
                const bool in_picture = x >= kLeftPx && y >= kTopPx &&
                                        frame_x < Framebuffer::kWidthPx &&
                                        frame_y < Framebuffer::kHeightPx;
                const std::uint32_t expected = !inside ? kUntouched
                                               : in_picture
                                                   ? pixel_of_colour[frame.at(frame_x, frame_y)]
                                                   : pixel_of_colour[colour::kBlack];
                ASSERT_EQ(at(x, y), expected) << "at " << x << "," << y;
            }
        }
    }

  private:
    int width_px_;
    int height_px_;
    std::vector<std::uint32_t> pixels_;
};

const WindowRect kWholeWindow{0, 0, kWindowWidthPx, kWindowHeightPx};

// The picture's rows top to bottom (frame pixels), the width of the screen, as a window rect.
WindowRect pictureRows(int top_px, int bottom_px) {
    return {kLeftPx, kTopPx + top_px * kScale, Framebuffer::kWidthPx * kScale,
            (bottom_px - top_px) * kScale};
}

TEST(FramePresenter, TheFirstFrameFillsTheWholeWindowCentredOnBlack) {
    const PixelOfColour pixel_of_colour = opaquePalette();
    const Framebuffer menu = menuWithHighlightOn(1);
    FramePresenter presenter;
    Window window;
    presenter.takeFrame(menu, FrameRegion::whole());
    const auto& written = presenter.draw(window.pixels(), pixel_of_colour);
    EXPECT_EQ(written, std::vector<WindowRect>{kWholeWindow});
    window.expectOnly(written, menu, pixel_of_colour);
}

// The window is forgotten after the first frame, so every pixel a later frame writes shows.
TEST(FramePresenter, AMenuStepConvertsAndSendsOnlyTheTwoRowsItChanged) {
    const PixelOfColour pixel_of_colour = opaquePalette();
    FramePresenter presenter;
    Window window;
    presenter.takeFrame(menuWithHighlightOn(1), FrameRegion::whole());
    presenter.draw(window.pixels(), pixel_of_colour);
    window.forget();

    // Down: the highlight leaves row 1 for row 2; the console names those rows' cells.
    const Framebuffer step = menuWithHighlightOn(2);
    presenter.takeFrame(step, {0, 0, 400, 2 * kTextRowPx});
    const auto& written = presenter.draw(window.pixels(), pixel_of_colour);
    ASSERT_EQ(written.size(), 1u);
    // The rows between the two text lines' glyphs are converted too, the rows above and below
    // them, which did not change, are not.
    EXPECT_EQ(written[0], (WindowRect{kLeftPx, kTopPx + 2 * kScale, 400 * kScale,
                                      (2 * kTextRowPx - 4) * kScale}));
    window.expectOnly(written, step, pixel_of_colour);
    EXPECT_TRUE(presenter.shown() == step);

    // Nothing changed since: nothing is written or sent.
    window.forget();
    presenter.takeFrame(step, {0, 0, 400, 2 * kTextRowPx});
    EXPECT_TRUE(presenter.draw(window.pixels(), pixel_of_colour).empty());
    window.expectOnly({}, step, pixel_of_colour);
}

// A region that names the whole screen (a cleared page) is cut down to the rows that differ;
// rows far apart go out as rectangles of their own.
TEST(FramePresenter, RowsOfTheRegionThatShowAlreadyAreNotDrawnAgain) {
    const PixelOfColour pixel_of_colour = opaquePalette();
    FramePresenter presenter;
    Window window;
    Framebuffer frame;
    presenter.takeFrame(frame, FrameRegion::whole());
    presenter.draw(window.pixels(), pixel_of_colour);
    window.forget();

    frame.set(5, 100, colour::kLightRed);
    frame.set(600, 100 + kTextRowPx, colour::kLightRed);  // joined: less than a text row apart
    frame.set(0, 400, colour::kLightRed);
    presenter.takeFrame(frame, FrameRegion::whole());
    const auto& written = presenter.draw(window.pixels(), pixel_of_colour);
    EXPECT_EQ(written,
              (std::vector<WindowRect>{pictureRows(100, 101 + kTextRowPx), pictureRows(400, 401)}));
    window.expectOnly(written, frame, pixel_of_colour);
}

// The platform's promise is that nothing outside the region changed; what is there is not even
// read, so a frame shown is copied only as far as its region goes.
TEST(FramePresenter, TakesOnlyTheChangedRegionOfAFrame) {
    FramePresenter presenter;
    Framebuffer frame;
    frame.fill(colour::kYellow);
    presenter.takeFrame(frame, {8, 16, 24, 32});
    for (int y = 0; y < Framebuffer::kHeightPx; ++y) {
        for (int x = 0; x < Framebuffer::kWidthPx; ++x) {
            const bool inside = x >= 8 && x < 24 && y >= 16 && y < 32;
            ASSERT_EQ(presenter.shown().at(x, y), inside ? colour::kYellow : colour::kBlack)
                << "at " << x << "," << y;
        }
    }
}

TEST(FramePresenter, AWindowThatLostItsPixelsOrChangedIsDrawnWhole) {
    const PixelOfColour pixel_of_colour = opaquePalette();
    PixelOfColour other_format = pixel_of_colour;
    other_format[colour::kYellow] = 0xFF00FFFFu;
    Window window;
    Window other_window;
    struct Case {
        const char* name;
        bool redraw_all;
        Window* target;
        const PixelOfColour* colours;
    };
    const Case cases[] = {
        {"uncovered", true, &window, &pixel_of_colour},
        {"new pixels", false, &other_window, &pixel_of_colour},
        {"new colours", false, &window, &other_format},
    };
    const Framebuffer menu = menuWithHighlightOn(1);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        FramePresenter presenter;
        presenter.takeFrame(menu, FrameRegion::whole());
        presenter.draw(window.pixels(), pixel_of_colour);
        window.forget();
        other_window.forget();
        if (test.redraw_all) presenter.redrawAll();
        presenter.takeFrame(menu, {});
        const auto& written = presenter.draw(test.target->pixels(), *test.colours);
        EXPECT_EQ(written, std::vector<WindowRect>{kWholeWindow});
        test.target->expectOnly(written, menu, *test.colours);
    }
}

TEST(FramePresenter, AWindowTooSmallForThePictureIsNotDrawnInto) {
    const PixelOfColour pixel_of_colour = opaquePalette();
    FramePresenter presenter;
    Window small(Framebuffer::kWidthPx - 1, Framebuffer::kHeightPx);
    presenter.takeFrame(menuWithHighlightOn(1), FrameRegion::whole());
    EXPECT_TRUE(presenter.draw(small.pixels(), pixel_of_colour).empty());
    // Back at a size that fits, all of it is drawn, since the small window got nothing.
    Window window;
    EXPECT_EQ(presenter.draw(window.pixels(), pixel_of_colour),
              std::vector<WindowRect>{kWholeWindow});
}

}  // namespace
}  // namespace zelk
