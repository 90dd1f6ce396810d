// The real program in a real X window, driven with real key presses and read back from
// screenshots, the way a person would use it.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/private_cupsd.h"
#include "support/screen_reader.h"
#include "support/temp_folder.h"
#include "viewer_screens.h"
#include "window_session.h"
#include "x_session.h"

namespace zelk::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Until = WindowSession::Until;

// Palette indexes, the form in which a screenshot keeps its pixels; 12 is the light red of the
// title.
constexpr int kColourTitle = 12;
constexpr int kColourPrompt = 13;
constexpr int kColourEntry = 14;
constexpr int kColourHighlight = 15;

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!server_.started()) GTEST_SKIP() << kNoXvfb;
    }

    // Outlives the locals of the test body, so the viewer has been ended before its display goes
    // away.
    XServer server_;
};

TEST(WindowlessTest, WithoutADisplayTheViewerReportsError5AndLeavesTheTerminalAlone) {
    ChildProcess viewer({kViewer}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, kSourceDir);
    const auto status = viewer.waitForExit(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 5);
    // The report first, as it always was; then what failed, which a reader can act on.
    EXPECT_EQ(viewer.standardError(),
              "\nError 5 at pgm-ctr: 101\nzelkview: error 5: nowhere to show the screen: no X11 or "
              "Wayland display, and standard input and output are not one terminal\n");
}

TEST_F(WindowTest, TitleSlidesToRestAndWaitsForEnter) {
    WindowSession session(server_);
    ASSERT_TRUE(session.open(Until::kTitle));
    WindowDriver& window = session.window();
    const Framebuffer& title = window.lastScreen();
    EXPECT_GE(window.scale(), 1);
    EXPECT_EQ(rowColours(title, 15).substr(27, 25), "DDDDD.DDDDDDD.DD.DDDDDDDD");
    // The title rests at (210, 175) in light red, the rest of the screen black.
    bool title_pixels = false;
    for (int y = 0; y < Framebuffer::kHeightPx; ++y) {
        for (int x = 0; x < Framebuffer::kWidthPx; ++x) {
            const int pixel = title.at(x, y);
            const bool in_title = x >= 210 && x <= 390 && y >= 175 && y <= 194;
            const bool in_prompt = y >= 224 && y < 240;
            if (in_title && pixel == kColourTitle) title_pixels = true;
            if (!in_title && !in_prompt) {
                ASSERT_EQ(pixel, 0) << "at " << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(title_pixels);

    window.key("Down");
    window.key("Escape");
    window.key("Return");
    ASSERT_TRUE(window.waitFor(promptShown)) << screenText(window.lastScreen());
    session.viewer().signal(SIGTERM);
    EXPECT_EQ(session.viewer().waitForExit(5s), 0);
}

TEST_F(WindowTest, ReadsAndPrintsAnArticleOfTheSampleMagazine) {
    PrivateCupsd printer(kSourceDir);
    if (printer.state() == PrivateCupsd::State::CannotRun) GTEST_SKIP() << printer.problem();
    ASSERT_EQ(printer.state(), PrivateCupsd::State::Running) << printer.problem();
    printer.pointClientsHere();

    WindowSession session(server_);
    ASSERT_TRUE(session.open(Until::kPrompt));
    WindowDriver& window = session.window();

    window.type("EXAMPLES/Magazine/");
    ASSERT_TRUE(window.waitFor([](const Framebuffer& f) {
        return rowText(f, 14).rfind("? EXAMPLES/Magazine/", 0) == 0;
    })) << screenText(window.lastScreen());
    EXPECT_EQ(cellColour(window.lastScreen(), 14, 3), kColourEntry);
    window.key("Return");

    ASSERT_TRUE(window.waitFor([](const Framebuffer& f) { return quitLineRow(f) > 1; }))
        << screenText(window.lastScreen());
    const int quit_row = quitLineRow(window.lastScreen());
    EXPECT_EQ(cellColour(window.lastScreen(), 1, 1), kColourHighlight);
    EXPECT_EQ(cellColour(window.lastScreen(), 2, 1), kColourEntry);

    window.key("Down");
    ASSERT_TRUE(window.waitFor([](const Framebuffer& f) {
        return cellColour(f, 2, 1) == kColourHighlight && cellColour(f, 1, 1) == kColourEntry;
    }));
    const std::string second_entry = rowTrimmed(window.lastScreen(), 2);

    // Open the second article and page on until the menu is back.
    window.key("Return");
    ASSERT_TRUE(window.waitFor([](const Framebuffer& f) { return quitLineRow(f) == 0; }));
    EXPECT_EQ(cellColour(window.lastScreen(), 1, 1), kColourHighlight);
    const Framebuffer first_page = window.lastScreen();

    // P prints the page on screen as one job and leaves the screen as it is.
    window.key("p");
    const auto jobs = printer.waitForJobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    const std::string article_name = second_entry.substr(0, second_entry.find(' '));
    EXPECT_EQ(jobs[0], firstPagePrinted(fs::path(kSourceDir) / "examples/magazine" / article_name));
    EXPECT_TRUE(window.screenshot() == first_page);
    for (int page = 0; page < 40 && quitLineRow(window.lastScreen()) == 0; ++page) {
        const Framebuffer before = window.lastScreen();
        window.key("Return");
        window.waitFor([&before](const Framebuffer& f) { return !(f == before); }, 3s);
    }
    ASSERT_TRUE(
        window.waitFor([quit_row](const Framebuffer& f) { return quitLineRow(f) == quit_row; }));
    EXPECT_EQ(rowTrimmed(window.lastScreen(), 2), second_entry);
    EXPECT_EQ(cellColour(window.lastScreen(), 2, 1), kColourHighlight);

    window.key("q");
    const auto status = session.viewer().waitForExit(5s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(session.viewer().standardError(), "");
}

TEST_F(WindowTest, AMissingArticleEndsWithError53OnTheTerminal) {
    const TempFolder folder("e2e");
    folder.writeFile("VIEW.DAT", "1\r\nGONE.TXT   Not on the disk\r\n");

    WindowSession session(server_, {.folder = folder.path()});
    ASSERT_TRUE(session.open(Until::kPrompt));
    WindowDriver& window = session.window();
    window.key("Return");
    ASSERT_TRUE(window.waitFor([](const Framebuffer& f) { return quitLineRow(f) == 2; }));
    window.key("Return");

    const auto status = session.viewer().waitForExit(5s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 53);
    const std::string report = session.viewer().standardError();
    EXPECT_EQ(report.rfind("\nError 53 at pgm-ctr: ", 0), 0u) << report;
    // Typed at the prompt as an empty line: the current folder, where the file was looked for.
    EXPECT_TRUE(report.ends_with(
        "\nzelkview: error 53: file not found: article \"GONE.TXT\" (looked for GONE.TXT)\n"))
        << report;
}

TEST_F(WindowTest, ClosingTheWindowInTheMiddleOfAnArticleIsTheNormalEnd) {
    WindowSession session(server_);
    ASSERT_TRUE(session.open(Until::kPrompt));
    WindowDriver& window = session.window();
    window.type("examples/magazine/");
    window.key("Return");
    ASSERT_TRUE(window.waitFor([](const Framebuffer& f) { return quitLineRow(f) > 1; }));
    window.key("Return");
    ASSERT_TRUE(window.waitFor([](const Framebuffer& f) { return quitLineRow(f) == 0; }));

    window.requestClose();
    EXPECT_EQ(session.viewer().waitForExit(5s), 0);
    EXPECT_EQ(session.viewer().standardError(), "");
}

// The hang-up, terminate and interrupt signals make the normal end; any other signal that ends
// a process takes its default action, as the window holds nothing that must be put back.
TEST_F(WindowTest, EndSignalsMakeTheNormalEndAndOtherSignalsTheirDefault) {
    struct Case {
        int signal_number;
        int status;  // a negative number: ended by that signal
    };
    for (const Case c :
         {Case{SIGHUP, 0}, Case{SIGTERM, 0}, Case{SIGINT, 0}, Case{SIGUSR1, -SIGUSR1}}) {
        SCOPED_TRACE(strsignal(c.signal_number));
        WindowSession session(server_);
        ASSERT_TRUE(session.open(Until::kTitle));
        session.viewer().signal(c.signal_number);
        EXPECT_EQ(session.viewer().waitForExit(5s), c.status);
        EXPECT_EQ(session.viewer().standardError(), "");
    }
}

// Only what changed is sent to the window, so a window whose pixels were lost or moved must be
// drawn whole again: after a resize to a smaller scale the whole picture is there, and the
// next menu step draws on it.
TEST_F(WindowTest, AfterAResizeTheWholePictureShowsAndTheNextStepDrawsOnIt) {
    WindowSession session(server_, {.folder = kSourceDir + "/examples/magazine"});
    ASSERT_TRUE(session.open(Until::kPrompt));
    WindowDriver& window = session.window();
    window.key("Return");
    ASSERT_TRUE(window.waitFor([](const Framebuffer& f) { return quitLineRow(f) > 1; }));
    const Framebuffer menu = window.lastScreen();
    const int scale_before = window.scale();

    window.resize(700, 500);
    ASSERT_TRUE(window.waitFor([&](const Framebuffer& f) {
        return window.scale() != scale_before && f == menu;
    })) << "scale "
        << window.scale() << "\n"
        << screenText(window.lastScreen());
    window.key("Down");
    ASSERT_TRUE(window.waitFor([](const Framebuffer& f) {
        return cellColour(f, 2, 1) == kColourHighlight && cellColour(f, 1, 1) == kColourEntry;
    }));
    const Framebuffer& step = window.lastScreen();
    for (int row = 1; row <= 30; ++row) {
        EXPECT_EQ(rowText(step, row), rowText(menu, row)) << "row " << row;
    }
    // Every pixel of the picture is one of the palette's: nothing stale from before the resize.
    for (int y = 0; y < Framebuffer::kHeightPx; ++y) {
        for (int x = 0; x < Framebuffer::kWidthPx; ++x) {
            ASSERT_LT(step.at(x, y), 16) << "at " << x << "," << y;
        }
    }
    session.viewer().signal(SIGTERM);
    EXPECT_EQ(session.viewer().waitForExit(5s), 0);
}

// Every screen that waits for a key sleeps until input comes; an end signal must still wake it
// at once. The bound only tells a hang from an end.
TEST_F(WindowTest, AnEndSignalEndsEveryScreenThatWaitsForAKey) {
    const TempFolder empty("e2e-empty");
    struct Case {
        const char* screen;
        int signal_number;
        std::string folder;
        std::vector<std::string> keys;  // each followed by a wait for the screen it leads to
        std::function<bool(const Framebuffer&)> shown;
    };
    const auto in_menu = [](const Framebuffer& f) { return quitLineRow(f) > 1; };
    const auto on_page = [](const Framebuffer& f) { return quitLineRow(f) == 0; };
    const std::vector<Case> cases = {
        {"prompt", SIGHUP, kSourceDir, {"Return", "e"}, promptShown},
        {"menu", SIGTERM, kSourceDir + "/examples/magazine", {"Return", "Return"}, in_menu},
        {"article",
         SIGINT,
         kSourceDir + "/examples/magazine",
         {"Return", "Return", "Return"},
         on_page},
        {"repair", SIGTERM, empty.path(), {"Return", "Return"}, repairShown},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.screen);
        WindowSession session(server_, {.folder = test.folder});
        ASSERT_TRUE(session.open(Until::kTitle));
        WindowDriver& window = session.window();
        for (const std::string& key : test.keys) window.key(key);
        ASSERT_TRUE(window.waitFor(test.shown)) << screenText(window.lastScreen());
        session.viewer().signal(test.signal_number);
        EXPECT_EQ(session.viewer().waitForExit(5s), 0);
        EXPECT_EQ(session.viewer().standardError(), "");
    }
}

}  // namespace
}  // namespace zelk::testing
