// The picture between whole-number scales: where it lies in a window, how each device pixel
// shows the frame, that a changed part is drawn as the whole picture would be, and the golden
// pictures of two common full screens.
#include "platform/window/sharp_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <vector>

#include "core/display/colour.h"
#include "platform/window/frame_presenter.h"
#include "support/image_compare.h"
#include "support/png_image.h"
#include "support/rgb_picture.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;

// The window's pixels as 0xRRGGBB, so that what the presenter writes is the picture itself.
PixelOfColour rgbPalette() {
    PixelOfColour pixel_of_colour{};
    std::copy(kVgaPaletteRgb.begin(), kVgaPaletteRgb.end(), pixel_of_colour.begin());
    return pixel_of_colour;
}

class Window {
  public:
    Window(int width_px, int height_px)
        : picture_{width_px, height_px,
                   std::vector<std::uint32_t>(
                       static_cast<std::size_t>(width_px) * static_cast<std::size_t>(height_px),
                       kUntouched)} {}
    static constexpr std::uint32_t kUntouched = 0xDEADBEEF;

    WindowPixels pixels() {
        return {reinterpret_cast<std::uint8_t*>(picture_.rgb.data()),
                static_cast<std::size_t>(picture_.width_px) * sizeof(std::uint32_t),
                picture_.width_px, picture_.height_px};
    }
    const testing::RgbPicture& picture() const { return picture_; }

  private:
    testing::RgbPicture picture_;
};

// The window drawn whole with the frame by a presenter of its own.
testing::RgbPicture drawnWhole(const Framebuffer& frame, int width_px, int height_px) {
    FramePresenter presenter;
    Window window(width_px, height_px);
    presenter.takeFrame(frame, FrameRegion::whole());
    presenter.draw(window.pixels(), rgbPalette());
    return window.picture();
}

TEST(SharpScaling, AWholeNumberScaleIsKeptUnlessItLeavesMoreThanAQuarterUnused) {
    using Scaling = PictureScaling;
    struct Case {
        int width_px;
        int height_px;
        Scaling scaling;
        PictureLayout layout;
    };
    const Case cases[] = {
        // Full screens of laptops and monitors: the largest 4:3 area, full height.
        {1366, 768, Scaling::kSharp, {171, 0, 1024, 768, 0}},
        {1920, 1080, Scaling::kSharp, {240, 0, 1440, 1080, 0}},
        {1000, 700, Scaling::kSharp, {33, 0, 933, 700, 0}},
        // A tall window: the full width.
        {700, 1000, Scaling::kSharp, {0, 237, 700, 525, 0}},
        // Whole numbers that leave at most a quarter unused, or fill exactly.
        {1280, 960, Scaling::kSharp, {0, 0, 1280, 960, 2}},
        {1400, 1000, Scaling::kSharp, {60, 20, 1280, 960, 2}},
        {853, 640, Scaling::kSharp, {106, 80, 640, 480, 1}},
        // The 4:3 area would be the whole-number picture itself.
        {1280, 1400, Scaling::kSharp, {0, 220, 1280, 960, 2}},
        // Whole numbers asked for, and a window too small for the picture.
        {1366, 768, Scaling::kWholeNumbers, {363, 144, 640, 480, 1}},
        {1920, 1080, Scaling::kWholeNumbers, {320, 60, 1280, 960, 2}},
        {600, 400, Scaling::kSharp, {-20, -40, 640, 480, 1}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.width_px) + "x" + std::to_string(test.height_px));
        EXPECT_EQ(FramePresenter::layoutFor(test.width_px, test.height_px, test.scaling),
                  test.layout);
    }
}

// Each device pixel shows the one pixel of the frame it lies in, or, where a pixel edge of the
// frame falls inside it, a mixture of the pixels beside that edge and of nothing else: every
// channel between theirs. A plain frame stays exactly its colour.
TEST(SharpScaling, EveryDevicePixelShowsItsOwnPixelOrMixesOnlyTheTwoBesideAnEdge) {
    const PixelOfColour palette = rgbPalette();
    Framebuffer frame;
    for (int y = 0; y < Framebuffer::kHeightPx; ++y) {
        for (int x = 0; x < Framebuffer::kWidthPx; ++x) {
            frame.set(x, y, static_cast<std::uint8_t>((x * 7 + y * 3) % colour::kCount));
        }
    }
    Framebuffer plain;
    plain.fill(colour::kLightMagenta);
    std::mt19937 random(1234);
    std::vector<std::pair<int, int>> sizes = {{1024, 768}, {1440, 1080}, {641, 481}};
    for (int i = 0; i < 4; ++i) {
        const int width = 640 + static_cast<int>(random() % 1400);
        sizes.emplace_back(width, 480 + static_cast<int>(random() % 1000));
    }
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        SharpScaler scaler(width, height);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) *
                                          static_cast<std::size_t>(height));
        const auto at = [&](int x, int y) {
            return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)];
        };
        const auto draw = [&](const Framebuffer& source) {
            scaler.draw(pixelsOf(source), palette, {0, width}, {0, height},
                        reinterpret_cast<std::uint8_t*>(pixels.data()),
                        static_cast<std::size_t>(width) * sizeof(std::uint32_t));
        };
        draw(plain);
        ASSERT_TRUE(std::all_of(pixels.begin(), pixels.end(), [&](std::uint32_t pixel) {
            return pixel == palette[colour::kLightMagenta];
        }));
        draw(frame);
        // Device pixel i covers [i * 640, (i + 1) * 640) in width-ths of a frame pixel.
        const auto covered = [](int i, int frame_px, int picture_px) {
            const long long start = static_cast<long long>(i) * frame_px;
            const int first = static_cast<int>(start / picture_px);
            const bool inside = start + frame_px <= static_cast<long long>(first + 1) * picture_px;
            return std::pair{first, inside};
        };
        for (int y = 0; y < height; ++y) {
            const auto [row, row_inside] = covered(y, Framebuffer::kHeightPx, height);
            for (int x = 0; x < width; ++x) {
                const auto [column, column_inside] = covered(x, Framebuffer::kWidthPx, width);
                const std::uint32_t shown = at(x, y);
                if (row_inside && column_inside) {
                    ASSERT_EQ(shown, palette[frame.at(column, row)]) << "at " << x << "," << y;
                    continue;
                }
                for (const int shift : {16, 8, 0}) {
                    int low = 255;
                    int high = 0;
                    for (int dy = 0; dy <= (row_inside ? 0 : 1); ++dy) {
                        for (int dx = 0; dx <= (column_inside ? 0 : 1); ++dx) {
                            const int channel = static_cast<int>(
                                palette[frame.at(column + dx, row + dy)] >> shift & 0xFF);
                            low = std::min(low, channel);
                            high = std::max(high, channel);
                        }
                    }
                    const int channel = static_cast<int>(shown >> shift & 0xFF);
                    ASSERT_TRUE(channel >= low && channel <= high)
                        << "at " << x << "," << y << ": channel " << channel << " outside " << low
                        << " to " << high;
                }
            }
        }
    }
}

// Only what changed is drawn again, and the window then shows what a whole draw of the new
// frame shows: the mixed rows and columns at the edges of a change included.
TEST(SharpScaling, AChangedPartIsDrawnAsTheWholePictureWouldBe) {
    const PixelOfColour palette = rgbPalette();
    std::mt19937 random(4321);
    for (const auto& [width, height] : {std::pair{1366, 768}, std::pair{1000, 700}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        Framebuffer frame;
        FramePresenter presenter;
        Window window(width, height);
        presenter.takeFrame(frame, FrameRegion::whole());
        presenter.draw(window.pixels(), palette);
        for (int step = 0; step < 20; ++step) {
            SCOPED_TRACE(step);
            const int left = static_cast<int>(random() % 600);
            const int top = static_cast<int>(random() % 440);
            const FrameRegion region{left, top, left + 1 + static_cast<int>(random() % 40),
                                     top + 1 + static_cast<int>(random() % 40)};
            const auto ink = static_cast<std::uint8_t>(random() % colour::kCount);
            for (int y = region.top_px; y < region.bottom_px; ++y) {
                for (int x = region.left_px; x < region.right_px; ++x) frame.set(x, y, ink);
            }
            const testing::RgbPicture before = window.picture();
            presenter.takeFrame(frame, region);
            const std::vector<WindowRect> written = presenter.draw(window.pixels(), palette);
            const testing::RgbPicture whole = drawnWhole(frame, width, height);
            ASSERT_TRUE(window.picture() == whole);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    if (window.picture().at(x, y) == before.at(x, y)) continue;
                    const bool sent = std::any_of(written.begin(), written.end(), [&](auto& r) {
                        return x >= r.x_px && x < r.x_px + r.width_px && y >= r.y_px &&
                               y < r.y_px + r.height_px;
                    });
                    ASSERT_TRUE(sent) << "changed but not sent at " << x << "," << y;
                }
            }
        }
    }
}

// The contents menu of the sample magazine full screen on two common displays, compared with
// pictures made the same way; ZELK_UPDATE_GOLDEN=1 writes them anew.
TEST(SharpScaling, FullScreenPicturesOfTheMenu) {
    const fs::path source = fs::path(ZELK_SOURCE_DIR);
    const testing::PngReadResult menu = testing::readPng(source / "docs/screens/menu.png");
    ASSERT_TRUE(menu.frame) << menu.error;
    const testing::GoldenFolders folders{source / "tests/platform/window/pictures",
                                         fs::path(ZELK_BINARY_DIR) / "golden"};
    for (const auto& [width, height] : {std::pair{1366, 768}, std::pair{1920, 1080}}) {
        const std::string name = "menu-" + std::to_string(width) + "x" + std::to_string(height);
        SCOPED_TRACE(name);
        EXPECT_TRUE(testing::matchesGoldenPicture(drawnWhole(*menu.frame, width, height), name,
                                                  folders, testing::goldenModeFromEnvironment()));
    }
}

}  // namespace
}  // namespace zelk
