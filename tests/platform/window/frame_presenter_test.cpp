#include "platform/window/frame_presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/display/colour.h"

namespace zelk {
namespace {

// A value no palette colour has: a pixel of the window the presenter did not write.
constexpr std::uint32_t kUntouched = 0xDEADBEEF;
constexpr int kTextRowPx = 16;
constexpr int kCellWidthPx = 8;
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

bool inside(const std::vector<WindowRect>& rects, int x, int y) {
    for (const WindowRect& rect : rects) {
        if (x >= rect.x_px && x < rect.x_px + rect.width_px && y >= rect.y_px &&
            y < rect.y_px + rect.height_px)
            return true;
    }
    return false;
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
    // Marks every pixel unwritten, and returns what the window showed.
    std::vector<std::uint32_t> forget() {
        std::vector<std::uint32_t> shown = pixels_;
        std::fill(pixels_.begin(), pixels_.end(), kUntouched);
        return shown;
    }

    // The window as it must look with the frame: the picture scaled, the border black.
    std::uint32_t expected(const Framebuffer& frame, const PixelOfColour& pixel_of_colour, int x,
                           int y) const {
        const int frame_x = (x - kLeftPx) / kScale;
        const int frame_y = (y - kTopPx) / kScale;
        const bool in_picture = x >= kLeftPx && y >= kTopPx && frame_x < Framebuffer::kWidthPx &&
                                frame_y < Framebuffer::kHeightPx;
        return in_picture ? pixel_of_colour[frame.at(frame_x, frame_y)]
                          : pixel_of_colour[colour::kBlack];
    }

    // Every pixel inside the rectangles is the frame's, and none outside them was written.
    void expectOnly(const std::vector<WindowRect>& rects, const Framebuffer& frame,
                    const PixelOfColour& pixel_of_colour) const {
        for (int y = 0; y < height_px_; ++y) {
            for (int x = 0; x < width_px_; ++x) {
                ASSERT_EQ(at(x, y),
                          inside(rects, x, y) ? expected(frame, pixel_of_colour, x, y) : kUntouched)
                    << "at " << x << "," << y;
            }
        }
    }

    // The window, forgotten after it showed the old frame and drawn once with the new one,
    // shows the new frame: each pixel was written with the new frame's value, or it already
    // had that value. Nothing was written outside the rectangles, and nothing in a chunk of 8
    // pixels of a frame row that did not change.
    void expectUpdated(const std::vector<std::uint32_t>& before, const Framebuffer& old_frame,
                       const Framebuffer& new_frame, const std::vector<WindowRect>& rects,
                       const PixelOfColour& pixel_of_colour) const {
        for (int y = 0; y < height_px_; ++y) {
            for (int x = 0; x < width_px_; ++x) {
                const std::uint32_t value = at(x, y);
                const std::uint32_t wanted = expected(new_frame, pixel_of_colour, x, y);
                if (value == kUntouched) {
                    ASSERT_EQ(before[index(x, y)], wanted) << "left stale at " << x << "," << y;
                    continue;
                }
                ASSERT_EQ(value, wanted) << "at " << x << "," << y;
                ASSERT_TRUE(inside(rects, x, y))
                    << "written outside the rectangles sent at " << x << "," << y;
                const int frame_x = (x - kLeftPx) / kScale;
                const int frame_y = (y - kTopPx) / kScale;
                const int chunk_x = frame_x / kCellWidthPx * kCellWidthPx;
                bool chunk_changed = false;
                for (int i = chunk_x; i < chunk_x + kCellWidthPx; ++i) {
                    chunk_changed =
                        chunk_changed || old_frame.at(i, frame_y) != new_frame.at(i, frame_y);
                }
                ASSERT_TRUE(chunk_changed)
                    << "converted again though it did not change at " << x << "," << y;
            }
        }
    }

  private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_px_) +
               static_cast<std::size_t>(x);
    }
    std::uint32_t at(int x, int y) const { return pixels_[index(x, y)]; }

    int width_px_;
    int height_px_;
    std::vector<std::uint32_t> pixels_;
};

const WindowRect kWholeWindow{0, 0, kWindowWidthPx, kWindowHeightPx};

// Frame rows top to bottom and columns left to right as the window rectangle they fill.
WindowRect picturePart(int left_px, int top_px, int right_px, int bottom_px) {
    return {kLeftPx + left_px * kScale, kTopPx + top_px * kScale, (right_px - left_px) * kScale,
            (bottom_px - top_px) * kScale};
}

class FramePresenterTest : public ::testing::Test {
  protected:
    // Shows the first frame, then forgets the window's pixels, so that every pixel a later
    // draw writes can be seen.
    void showFirst(const Framebuffer& frame) {
        presenter_.takeFrame(frame, FrameRegion::whole());
        presenter_.draw(window_.pixels(), pixel_of_colour_);
        before_ = window_.forget();
    }

    const PixelOfColour pixel_of_colour_ = opaquePalette();
    FramePresenter presenter_;
    Window window_;
    std::vector<std::uint32_t> before_;
};

TEST_F(FramePresenterTest, TheFirstFrameFillsTheWholeWindowCentredOnBlack) {
    const Framebuffer menu = menuWithHighlightOn(1);
    presenter_.takeFrame(menu, FrameRegion::whole());
    const auto& written = presenter_.draw(window_.pixels(), pixel_of_colour_);
    EXPECT_EQ(written, std::vector<WindowRect>{kWholeWindow});
    window_.expectOnly(written, menu, pixel_of_colour_);
}

TEST_F(FramePresenterTest, AMenuStepConvertsAndSendsOnlyWhatItChanged) {
    const Framebuffer old_menu = menuWithHighlightOn(1);
    showFirst(old_menu);

    // Down: the highlight leaves row 1 for row 2; the console names those rows' cells.
    const Framebuffer new_menu = menuWithHighlightOn(2);
    presenter_.takeFrame(new_menu, {0, 0, 400, 2 * kTextRowPx});
    const auto& written = presenter_.draw(window_.pixels(), pixel_of_colour_);
    // A rectangle for each entry's changed pixel rows: the unchanged rows between the two
    // entries' glyphs are neither converted nor sent. The entries are wider than 9/16 of the
    // window, so they go out as whole rows of it.
    const auto whole_rows = [](int top_px, int bottom_px) {
        return WindowRect{0, kTopPx + top_px * kScale, kWindowWidthPx,
                          (bottom_px - top_px) * kScale};
    };
    EXPECT_EQ(written, (std::vector<WindowRect>{whole_rows(2, kTextRowPx - 2),
                                                whole_rows(kTextRowPx + 2, 2 * kTextRowPx - 2)}));
    window_.expectUpdated(before_, old_menu, new_menu, written, pixel_of_colour_);
    EXPECT_TRUE(std::ranges::equal(presenter_.shown(), new_menu.pixels()));

    // Nothing changed since: nothing is written or sent.
    before_ = window_.forget();
    presenter_.takeFrame(new_menu, {0, 0, 400, 2 * kTextRowPx});
    EXPECT_TRUE(presenter_.draw(window_.pixels(), pixel_of_colour_).empty());
    window_.expectOnly({}, new_menu, pixel_of_colour_);
}

// A region that names the whole screen (a cleared page) is cut down to the chunks that
// differ; chunks far apart go out as rectangles of their own.
TEST_F(FramePresenterTest, PixelsOfTheRegionThatShowAlreadyAreNotDrawnAgain) {
    const Framebuffer old_frame;
    showFirst(old_frame);

    Framebuffer new_frame;
    new_frame.set(5, 100, colour::kLightRed);
    new_frame.set(600, 100 + kTextRowPx, colour::kLightRed);  // less than a text row below
    new_frame.set(639, 400, colour::kLightRed);
    presenter_.takeFrame(new_frame, FrameRegion::whole());
    const auto& written = presenter_.draw(window_.pixels(), pixel_of_colour_);
    EXPECT_EQ(written,
              (std::vector<WindowRect>{picturePart(0, 100, 8, 101),
                                       picturePart(600, 100 + kTextRowPx, 608, 101 + kTextRowPx),
                                       picturePart(632, 400, 640, 401)}));
    window_.expectUpdated(before_, old_frame, new_frame, written, pixel_of_colour_);
}

// Two wide changes, one below the other, are two rectangles of changed chunks but one band of
// whole rows of the window; a narrower change stays a rectangle of its own.
TEST_F(FramePresenterTest, WideChangesThatMeetGoOutAsOneBandOfWholeRows) {
    const Framebuffer old_frame;
    showFirst(old_frame);
    Framebuffer new_frame;
    const auto paint = [&new_frame](int left_px, int top_px, int right_px, int bottom_px) {
        for (int y = top_px; y < bottom_px; ++y) {
            for (int x = left_px; x < right_px; ++x) new_frame.set(x, y, colour::kYellow);
        }
    };
    paint(0, 100, 480, 104);
    paint(160, 104, 640, 108);
    paint(0, 300, 200, 302);  // 400 pixels of a window of 1400
    presenter_.takeFrame(new_frame, FrameRegion::whole());
    const auto& written = presenter_.draw(window_.pixels(), pixel_of_colour_);
    EXPECT_EQ(written,
              (std::vector<WindowRect>{{0, kTopPx + 100 * kScale, kWindowWidthPx, 8 * kScale},
                                       picturePart(0, 300, 200, 302)}));
    window_.expectUpdated(before_, old_frame, new_frame, written, pixel_of_colour_);
}

// A page turn: every row of text differs, but cells where both pages have a blank, the same
// character or an empty row of their glyphs stay as they are.
TEST_F(FramePresenterTest, APageTurnConvertsOnlyTheCellsThatDiffer) {
    Framebuffer old_page;
    Framebuffer new_page;
    std::mt19937 random(1234);
    for (int y = 0; y < 24 * kTextRowPx; ++y) {
        for (int x = 0; x < Framebuffer::kWidthPx; ++x) {
            const bool same = (x / kCellWidthPx + y) % 3 == 0;
            const auto old_pixel = static_cast<std::uint8_t>(random() % 2 * colour::kBrightWhite);
            old_page.set(x, y, old_pixel);
            new_page.set(
                x, y,
                same ? old_pixel : static_cast<std::uint8_t>(random() % 2 * colour::kBrightWhite));
        }
    }
    showFirst(old_page);
    presenter_.takeFrame(new_page, FrameRegion::whole());
    const auto& written = presenter_.draw(window_.pixels(), pixel_of_colour_);
    window_.expectUpdated(before_, old_page, new_page, written, pixel_of_colour_);
}

// The platform's promise is that nothing outside the region changed; what is there is not even
// read, so a frame shown is copied only as far as its region goes.
TEST_F(FramePresenterTest, TakesOnlyTheChangedRegionOfAFrame) {
    Framebuffer frame;
    frame.fill(colour::kYellow);
    presenter_.takeFrame(frame, {3, 16, 24, 32});
    for (int y = 0; y < Framebuffer::kHeightPx; ++y) {
        for (int x = 0; x < Framebuffer::kWidthPx; ++x) {
            const bool in_region = x >= 3 && x < 24 && y >= 16 && y < 32;
            ASSERT_EQ(presenter_.shown()[static_cast<std::size_t>(y * Framebuffer::kWidthPx + x)],
                      in_region ? colour::kYellow : colour::kBlack)
                << "at " << x << "," << y;
        }
    }
}

TEST_F(FramePresenterTest, AWindowThatLostItsPixelsOrChangedIsDrawnWhole) {
    PixelOfColour other_format = pixel_of_colour_;
    other_format[colour::kYellow] = 0xFF00FFFFu;
    Window other_window;
    struct Case {
        const char* name;
        bool redraw_all;
        Window* target;
        const PixelOfColour* colours;
    };
    const Case cases[] = {
        {"uncovered", true, &window_, &pixel_of_colour_},
        {"new pixels", false, &other_window, &pixel_of_colour_},
        {"new colours", false, &window_, &other_format},
    };
    const Framebuffer menu = menuWithHighlightOn(1);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        FramePresenter presenter;
        presenter.takeFrame(menu, FrameRegion::whole());
        presenter.draw(window_.pixels(), pixel_of_colour_);
        window_.forget();
        other_window.forget();
        if (test.redraw_all) presenter.redrawAll();
        presenter.takeFrame(menu, {});
        const auto& written = presenter.draw(test.target->pixels(), *test.colours);
        EXPECT_EQ(written, std::vector<WindowRect>{kWholeWindow});
        test.target->expectOnly(written, menu, *test.colours);
    }
}

TEST_F(FramePresenterTest, AWindowTooSmallForThePictureIsNotDrawnInto) {
    Window small(Framebuffer::kWidthPx - 1, Framebuffer::kHeightPx);
    presenter_.takeFrame(menuWithHighlightOn(1), FrameRegion::whole());
    EXPECT_TRUE(presenter_.draw(small.pixels(), pixel_of_colour_).empty());
    small.expectOnly({}, Framebuffer{}, pixel_of_colour_);
    // Back at a size that fits, all of it is drawn, since the small window got nothing.
    EXPECT_EQ(presenter_.draw(window_.pixels(), pixel_of_colour_),
              std::vector<WindowRect>{kWholeWindow});
}

}  // namespace
}  // namespace zelk
