// The real program in terminals that draw pixels, each under a private X server: xterm in its
// VT340 mode (sixel) and kitty (its graphics protocol). Screenshots of the terminal at the
// picture's place must match the pictures of every screen pixel by pixel.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/display/colour.h"
#include "support/image_compare.h"
#include "support/png_image.h"
#include "support/poll_until.h"
#include "tmux_session.h"
#include "viewer_program.h"
#include "x_session.h"

namespace zelk::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kXterm = "/usr/bin/xterm";
const std::string kKitty = "/usr/bin/kitty";
// Where the picture may start inside the terminal's window (its inner border).
constexpr int kLargestOffsetPx = 2;
constexpr std::uint8_t kNoPaletteColour = 255;

// Sixel colours are percents, so a terminal shows the VGA values 55 and AA as 54 and AB: each
// channel counts as the palette's when it is within 1 of it.
bool near(std::uint32_t shown, std::uint32_t wanted) {
    for (const int shift : {16, 8, 0}) {
        const int a = static_cast<int>((shown >> shift) & 0xFF);
        const int b = static_cast<int>((wanted >> shift) & 0xFF);
        if (std::abs(a - b) > 1) return false;
    }
    return true;
}

std::uint8_t paletteIndexNear(std::uint32_t rgb) {
    for (std::size_t i = 0; i < kVgaPaletteRgb.size(); ++i) {
        if (near(rgb, kVgaPaletteRgb[i])) return static_cast<std::uint8_t>(i);
    }
    return kNoPaletteColour;
}

Framebuffer frameAt(const WindowPixels& picture, int left_px, int top_px) {
    Framebuffer frame;
    frame.fill(kNoPaletteColour);
    if (picture.width_px < left_px + Framebuffer::kWidthPx ||
        picture.height_px < top_px + Framebuffer::kHeightPx) {
        return frame;
    }
    for (int y = 0; y < Framebuffer::kHeightPx; ++y) {
        for (int x = 0; x < Framebuffer::kWidthPx; ++x) {
            frame.set(x, y, paletteIndexNear(picture.at(left_px + x, top_px + y)));
        }
    }
    return frame;
}

// How many pixels of the picture, with the frame's top-left corner at the offset, differ from
// the reference, counted up to the limit.
std::size_t differencesAt(const WindowPixels& picture, int left_px, int top_px,
                          const Framebuffer& reference, std::size_t limit) {
    if (picture.width_px < left_px + Framebuffer::kWidthPx ||
        picture.height_px < top_px + Framebuffer::kHeightPx) {
        return SIZE_MAX;
    }
    std::size_t count = 0;
    for (int y = 0; y < Framebuffer::kHeightPx && count < limit; ++y) {
        for (int x = 0; x < Framebuffer::kWidthPx; ++x) {
            const std::uint32_t wanted = kVgaPaletteRgb[reference.at(x, y) & 15];
            if (!near(picture.at(left_px + x, top_px + y), wanted)) ++count;
        }
    }
    return count;
}

// A terminal under its own X server with the viewer in it, started from the top of the project.
class PixelTerminal {
  public:
    PixelTerminal(const XServer& server, std::vector<std::string> argv,
                  std::map<std::string, std::string> environment, std::string actual_folder)
        : server_(server), actual_folder_(std::move(actual_folder)) {
        environment["DISPLAY"] = server.display();
        environment["WAYLAND_DISPLAY"] = "";
        process_ = std::make_unique<ChildProcess>(argv, environment, kSourceDir);
        window_ = std::make_unique<WindowDriver>(server, process_->pid());
    }

    bool found() const { return window_->found(); }
    // Gives the window the keyboard; a terminal may map its window only after it was found.
    void focus() const {
        runCommand(server_.display(), "xdotool windowfocus --sync " + visibleWindow());
    }
    // The terminal's window on show: one may come and go before it while the terminal starts.
    std::string visibleWindow() const {
        std::istringstream ids(runCommand(server_.display(), "xdotool search --onlyvisible --pid " +
                                                                 std::to_string(process_->pid())));
        std::string id;
        std::string last = window_->window();
        while (ids >> id) last = id;
        return last;
    }
    WindowDriver& window() { return *window_; }
    ChildProcess& process() { return *process_; }

    // Waits until the picture in the window is the screen's reference picture, then compares
    // them so that a difference is named and kept as NAME-ACTUAL.png. Where the picture starts
    // in the window (the terminal's inner border) is found with the first screen and kept.
    ::testing::AssertionResult shows(const std::string& name) {
        const PngReadResult reference =
            readPng(fs::path(kSourceDir) / "docs" / "screens" / (name + ".png"));
        if (!reference.frame) return ::testing::AssertionFailure() << reference.error;
        std::vector<std::pair<int, int>> offsets;
        if (offset_) {
            offsets.push_back(*offset_);
        } else {
            for (int top = 0; top <= kLargestOffsetPx; ++top) {
                for (int left = 0; left <= kLargestOffsetPx; ++left)
                    offsets.emplace_back(left, top);
            }
        }
        WindowPixels best_picture;
        std::pair<int, int> best_offset = offsets.front();
        std::size_t best_count = SIZE_MAX;
        pollUntil(
            [&] {
                const WindowPixels picture = captureWindow(server_.display(), visibleWindow());
                for (const auto& [left, top] : offsets) {
                    const std::size_t count =
                        differencesAt(picture, left, top, *reference.frame, best_count);
                    if (count < best_count) {
                        best_count = count;
                        best_offset = {left, top};
                        best_picture = picture;
                    }
                    if (best_count == 0) break;
                }
                return best_count == 0;
            },
            10s, 50ms);
        if (best_count == 0) offset_ = best_offset;
        return matchesGolden(frameAt(best_picture, best_offset.first, best_offset.second), name,
                             {fs::path(kSourceDir) / "docs" / "screens",
                              fs::path(ZELK_BINARY_DIR) / actual_folder_});
    }

  private:
    const XServer& server_;
    std::string actual_folder_;
    std::unique_ptr<ChildProcess> process_;
    std::unique_ptr<WindowDriver> window_;
    std::optional<std::pair<int, int>> offset_;
};

// Goes from the title through every screen of the sample magazine, checking each picture.
// Past the title to the prompt, with the folder typed there.
void typeAtThePrompt(PixelTerminal& terminal, const std::string& folder) {
    ASSERT_TRUE(terminal.shows("title"));
    terminal.focus();
    terminal.window().key("Return");
    terminal.window().type(folder);
}

void readThroughTheMagazine(PixelTerminal& terminal) {
    typeAtThePrompt(terminal, "examples/magazine/");
    ASSERT_TRUE(terminal.shows("prompt"));
    terminal.window().key("Return");
    terminal.window().key("Down");
    ASSERT_TRUE(terminal.shows("menu"));
    terminal.window().key("Return");
    ASSERT_TRUE(terminal.shows("page"));
}

class PixelTerminalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!server_.started()) GTEST_SKIP() << "Xvfb could not be started";
    }
    XServer server_;
};

std::vector<std::string> xtermArguments(const std::vector<std::string>& viewer_arguments) {
    // 110 by 38 cells of the default 6 by 13 font hold the 640 by 480 picture.
    std::vector<std::string> argv = {kXterm,      "-ti",    "vt340", "-b",   "0",
                                     "-geometry", "110x38", "-e",    kViewer};
    argv.insert(argv.end(), viewer_arguments.begin(), viewer_arguments.end());
    return argv;
}

TEST_F(PixelTerminalTest, SixelInXtermShowsEachScreenAsItsPicture) {
    if (!fs::exists(kXterm)) GTEST_SKIP() << "xterm is not installed";
    PixelTerminal terminal(server_, xtermArguments({"--terminal"}), {}, "terminal-sixel");
    ASSERT_TRUE(terminal.found());
    readThroughTheMagazine(terminal);
}

TEST_F(PixelTerminalTest, SixelInXtermShowsTheArtCorner) {
    if (!fs::exists(kXterm)) GTEST_SKIP() << "xterm is not installed";
    PixelTerminal terminal(server_, xtermArguments({"--terminal=sixel"}), {}, "terminal-sixel");
    ASSERT_TRUE(terminal.found());
    typeAtThePrompt(terminal, "examples/magazine/");
    terminal.window().key("Return");
    terminal.window().key("Down");
    terminal.window().key("Down");
    terminal.window().key("Return");
    ASSERT_TRUE(terminal.shows("page-art"));
}

TEST_F(PixelTerminalTest, SixelInXtermShowsTheRepairScreen) {
    if (!fs::exists(kXterm)) GTEST_SKIP() << "xterm is not installed";
    PixelTerminal terminal(server_, xtermArguments({"--terminal=sixel"}), {}, "terminal-sixel");
    ASSERT_TRUE(terminal.found());
    typeAtThePrompt(terminal, "examples/");
    terminal.window().key("Return");
    ASSERT_TRUE(terminal.shows("repair"));
    terminal.window().key("Return");
    EXPECT_EQ(terminal.process().waitForExit(10s), 0);
}

// 120 by 50 cells of DejaVu Sans Mono at 12 points and 115 dots per inch, 12 by 23 pixels each:
// 1440x1150 pixels (1444x1154 with xterm's usual border, left out here as in the tests above),
// room for the picture at scale 2, which is past xterm's default limit on a sixel picture (its
// maxGraphicSize, 1000x1000) and would be dropped. Asked its limit, the viewer draws at 1.
TEST_F(PixelTerminalTest, SixelInALargeXtermKeepsWithinItsPictureLimit) {
    if (!fs::exists(kXterm)) GTEST_SKIP() << "xterm is not installed";
    PixelTerminal terminal(server_,
                           {kXterm, "-ti", "vt340", "-b", "0", "-fa", "DejaVu Sans Mono:dpi=115",
                            "-fs", "12", "-geometry", "120x50", "-e", kViewer, "--terminal"},
                           {}, "terminal-sixel");
    ASSERT_TRUE(terminal.found());
    ASSERT_TRUE(terminal.shows("title"));
    const WindowPixels window = captureWindow(server_.display(), terminal.visibleWindow());
    EXPECT_GE(window.width_px, 2 * Framebuffer::kWidthPx);
    EXPECT_GE(window.height_px, 2 * Framebuffer::kHeightPx);
}

TEST_F(PixelTerminalTest, KittyGraphicsShowEachScreenAsItsPicture) {
    if (!fs::exists(kKitty)) GTEST_SKIP() << "kitty is not installed";
    PixelTerminal terminal(
        server_,
        {kKitty, "--config", "NONE", "-o", "remember_window_size=no", "-o",
         "initial_window_width=700", "-o", "initial_window_height=520", "-o",
         "window_padding_width=0", "-o", "placement_strategy=top-left", kViewer, "--terminal"},
        {{"LIBGL_ALWAYS_SOFTWARE", "1"}}, "terminal-kitty");
    if (!terminal.found()) {
        GTEST_SKIP() << "kitty did not start under Xvfb with software rendering: "
                     << terminal.process().standardError();
    }
    readThroughTheMagazine(terminal);
}

}  // namespace
}  // namespace zelk::testing
