// The real viewer on a Wayland compositor with no X11 at all: its window shows the screens
// pixel-exact at the desktop's scales 1 and 2, in device pixels (never smoothed by the
// compositor), and sharply between whole-number scales; the waits end on the end signals; and
// a compositor without a seat is no display rather than a crash.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "core/display/colour.h"
#include "support/png_image.h"
#include "support/poll_until.h"
#include "support/rgb_picture.h"
#include "support/screen_reader.h"
#include "viewer_screens.h"
#include "weston_session.h"
#include "x_session.h"

namespace zelk::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kSample = kSourceDir + "/examples/magazine";

Framebuffer goldenScreen(const std::string& name) {
    const PngReadResult golden = readPng(fs::path(kSourceDir) / "docs/screens" / (name + ".png"));
    EXPECT_TRUE(golden.frame) << golden.error;
    return golden.frame.value_or(Framebuffer{});
}

// The screen as a window at a whole-number scale shows it, in true colour.
RgbPicture scaledUp(const Framebuffer& frame, int scale) {
    RgbPicture picture{Framebuffer::kWidthPx * scale, Framebuffer::kHeightPx * scale, {}};
    picture.rgb.reserve(static_cast<std::size_t>(picture.width_px) *
                        static_cast<std::size_t>(picture.height_px));
    for (int y = 0; y < picture.height_px; ++y) {
        for (int x = 0; x < picture.width_px; ++x) {
            picture.rgb.push_back(kVgaPaletteRgb[frame.at(x / scale, y / scale)]);
        }
    }
    return picture;
}

std::string firstDifference(const RgbPicture& shown, const RgbPicture& expected) {
    if (shown.width_px != expected.width_px || shown.height_px != expected.height_px) {
        return "the screenshot is " + std::to_string(shown.width_px) + "x" +
               std::to_string(shown.height_px);
    }
    for (int y = 0; y < shown.height_px; ++y) {
        for (int x = 0; x < shown.width_px; ++x) {
            if (shown.at(x, y) != expected.at(x, y)) {
                return "first difference at " + std::to_string(x) + "," + std::to_string(y);
            }
        }
    }
    return "the same";
}

// Takes screenshots until one is the expected picture; false after the time is out.
bool waitForPicture(const WestonSession& weston, const RgbPicture& expected, RgbPicture& shown) {
    return pollUntil(
        [&] {
            const auto shot = weston.screenshot();
            if (shot) shown = *shot;
            return shot && shown == expected;
        },
        15s, 50ms);
}

TEST(WaylandTest, TheScreensShowPixelExactInDevicePixelsAtScales1And2) {
    for (const int scale : {1, 2}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        WestonSession weston(WestonSession::Kind::kDesktop, Framebuffer::kWidthPx,
                             Framebuffer::kHeightPx, scale);
        if (!weston.problem().empty()) GTEST_SKIP() << weston.problem();
        ChildProcess viewer({kViewer, kSample}, weston.clientEnvironment(), kSourceDir);

        RgbPicture shown;
        const RgbPicture title = scaledUp(goldenScreen("title"), scale);
        ASSERT_TRUE(waitForPicture(weston, title, shown)) << firstDifference(shown, title) << "\n"
                                                          << viewer.standardError();
        // The title's text in exactly the picture's colours, with nothing mixed in between.
        const std::set<std::uint32_t> colours(shown.rgb.begin(), shown.rgb.end());
        EXPECT_EQ(colours, std::set<std::uint32_t>(title.rgb.begin(), title.rgb.end()));

        weston.key("Return");
        weston.key("Down");
        const RgbPicture menu = scaledUp(goldenScreen("menu"), scale);
        EXPECT_TRUE(waitForPicture(weston, menu, shown)) << firstDifference(shown, menu);
        weston.key("q");
        EXPECT_EQ(viewer.waitForExit(10s), 0);
        EXPECT_EQ(viewer.standardError(), "");
    }
}

TEST(WaylandTest, AFullScreenBetweenWholeNumbersShowsTheSharpPicture) {
    WestonSession weston(WestonSession::Kind::kDesktop, 1366, 768, 1);
    if (!weston.problem().empty()) GTEST_SKIP() << weston.problem();
    ChildProcess viewer({kViewer, kSample}, weston.clientEnvironment(), kSourceDir);
    std::string error;
    const auto menu = readRgbPng(
        fs::path(kSourceDir) / "tests/platform/window/pictures/menu-1366x768.png", error);
    ASSERT_TRUE(menu) << error;
    // The title first: keys typed before it rests would be dropped.
    RgbPicture shown;
    pollUntil(
        [&] {
            const auto shot = weston.screenshot();
            return shot && std::count(shot->rgb.begin(), shot->rgb.end(),
                                      kVgaPaletteRgb[colour::kLightMagenta]) > 0;
        },
        15s, 50ms);
    weston.key("Return");
    weston.key("Down");
    EXPECT_TRUE(waitForPicture(weston, *menu, shown)) << firstDifference(shown, *menu);
    viewer.signal(SIGTERM);
    EXPECT_EQ(viewer.waitForExit(10s), 0);
}

// SDL's own wait is the one used there: each end signal must still end it.
TEST(WaylandTest, EndSignalsEndTheWaitForAKey) {
    for (const int signal_number : {SIGHUP, SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal_number);
        WestonSession weston(WestonSession::Kind::kDesktop, Framebuffer::kWidthPx,
                             Framebuffer::kHeightPx, 1);
        if (!weston.problem().empty()) GTEST_SKIP() << weston.problem();
        ChildProcess viewer({kViewer, kSample}, weston.clientEnvironment(), kSourceDir);
        RgbPicture shown;
        const RgbPicture title = scaledUp(goldenScreen("title"), 1);
        ASSERT_TRUE(waitForPicture(weston, title, shown)) << firstDifference(shown, title);
        viewer.signal(signal_number);
        EXPECT_EQ(viewer.waitForExit(10s), 0);
        EXPECT_EQ(viewer.standardError(), "");
    }
}

TEST(WaylandTest, ACompositorWithoutASeatIsNoDisplay) {
    WestonSession weston(WestonSession::Kind::kHeadless, Framebuffer::kWidthPx,
                         Framebuffer::kHeightPx, 1);
    if (!weston.problem().empty()) GTEST_SKIP() << weston.problem();
    ChildProcess viewer({kViewer, kSample}, weston.clientEnvironment(), kSourceDir);
    EXPECT_EQ(viewer.waitForExit(10s), 5);
    EXPECT_EQ(viewer.standardError(),
              "\nError 5 at pgm-ctr: 101\nzelkview: error 5: nowhere to show the screen: no X11 or "
              "Wayland display, and standard input and output are not one terminal\n");
}

}  // namespace
}  // namespace zelk::testing
