// The real window between whole-number scales: resized to a laptop's full screen it shows the
// menu exactly as the scaler's golden picture has it, and --scale=integer keeps whole numbers.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/image_compare.h"
#include "support/png_image.h"
#include "support/poll_until.h"
#include "support/rgb_picture.h"
#include "support/screen_reader.h"
#include "viewer_screens.h"
#include "window_session.h"
#include "x_session.h"

namespace zelk::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kLaptopWidthPx = 1366;
constexpr int kLaptopHeightPx = 768;
constexpr int kColourHighlight = 15;

Framebuffer goldenMenu() {
    const PngReadResult menu = readPng(fs::path(kSourceDir) / "docs/screens/menu.png");
    EXPECT_TRUE(menu.frame) << menu.error;
    return menu.frame.value_or(Framebuffer{});
}

// Opens the viewer, started on the sample magazine, and goes to the menu with the second entry
// lit, the screen of the golden picture.
void openMenuAfterOneDown(WindowSession& session) {
    ASSERT_TRUE(session.open(WindowSession::Until::kTitle));
    WindowDriver& window = session.window();
    window.key("Return");
    ASSERT_TRUE(window.waitFor([](const Framebuffer& f) { return quitLineRow(f) > 1; }));
    window.key("Down");
    ASSERT_TRUE(window.waitFor([](const Framebuffer& f) {
        return cellColour(f, 2, 1) == kColourHighlight;
    })) << screenText(window.lastScreen());
}

RgbPicture windowPicture(const XServer& server, const WindowDriver& window) {
    const WindowPixels shot = captureWindow(server.display(), window.window());
    return {shot.width_px, shot.height_px, shot.rgb};
}

TEST(WindowScaling, AFullScreenBetweenWholeNumbersShowsTheSharpPicture) {
    WindowSession session({.arguments = {kSourceDir + "/examples/magazine"}});
    if (!session.hasDisplay()) GTEST_SKIP() << kNoXvfb;
    openMenuAfterOneDown(session);
    WindowDriver& window = session.window();
    ASSERT_TRUE(window.lastScreen() == goldenMenu()) << screenText(window.lastScreen());

    window.resize(kLaptopWidthPx, kLaptopHeightPx);
    const GoldenFolders folders{fs::path(kSourceDir) / "tests/platform/window/pictures",
                                fs::path(ZELK_BINARY_DIR) / "golden"};
    std::string error;
    const auto expected = readRgbPng(folders.reference / "menu-1366x768.png", error);
    ASSERT_TRUE(expected) << error;
    RgbPicture shown;
    // Each capture takes its time: no pause between them.
    pollUntil(
        [&] {
            shown = windowPicture(session.server(), window);
            return shown == *expected;
        },
        10s, 0ms);
    EXPECT_TRUE(matchesGoldenPicture(shown, "menu-1366x768", folders));
    session.viewer().signal(SIGTERM);
    EXPECT_EQ(session.viewer().waitForExit(5s), 0);
}

TEST(WindowScaling, WithScaleIntegerTheFullScreenKeepsAWholeNumberScale) {
    WindowSession session({.arguments = {"--scale=integer", kSourceDir + "/examples/magazine"}});
    if (!session.hasDisplay()) GTEST_SKIP() << kNoXvfb;
    openMenuAfterOneDown(session);
    WindowDriver& window = session.window();

    window.resize(kLaptopWidthPx, kLaptopHeightPx);
    const Framebuffer menu = goldenMenu();
    // The screenshot reads the picture at the largest whole-number scale, centred.
    ASSERT_TRUE(window.waitFor([&](const Framebuffer& f) {
        return window.scale() == 1 && f == menu;
    })) << "scale "
        << window.scale() << "\n"
        << screenText(window.lastScreen());
    const RgbPicture shown = windowPicture(session.server(), window);
    ASSERT_EQ(shown.width_px, kLaptopWidthPx);
    // Black all around the 640x480 picture in the middle.
    const int left = (kLaptopWidthPx - Framebuffer::kWidthPx) / 2;
    const int top = (kLaptopHeightPx - Framebuffer::kHeightPx) / 2;
    for (int y = 0; y < shown.height_px; ++y) {
        for (int x = 0; x < shown.width_px; ++x) {
            const bool in_picture = x >= left && x < left + Framebuffer::kWidthPx && y >= top &&
                                    y < top + Framebuffer::kHeightPx;
            if (in_picture) continue;
            ASSERT_EQ(shown.at(x, y), 0u) << "at " << x << "," << y;
        }
    }
    session.viewer().signal(SIGTERM);
    EXPECT_EQ(session.viewer().waitForExit(5s), 0);
}

}  // namespace
}  // namespace zelk::testing
