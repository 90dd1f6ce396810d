// The ways out that the host forces on the real viewer: a print service that trickles its
// answer, the display taken away, memory running out, standard error a pipe nobody reads; and
// full screen asked for on an X server without a window manager.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "support/poll_until.h"
#include "support/screen_reader.h"
#include "support/temp_folder.h"
#include "support/trickling_print_service.h"
#include "viewer_screens.h"
#include "window_session.h"
#include "x_session.h"

namespace zelk::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Until = WindowSession::Until;

constexpr const char* kMagazine = "examples/magazine/";
// Sanity limits against a hang, not speed goals.
constexpr auto kEndLimit = 5s;

bool repairShown(const Framebuffer& frame) {
    return screenText(frame).find("THIS DIRECTORY DOES NOT CONTAIN ALL FILES") != std::string::npos;
}

bool articleShown(const Framebuffer& frame) {
    return !titleAtRest(frame) && !promptShown(frame) && quitLineRow(frame) == 0 &&
           !screenText(frame).empty();
}

// The screens on which the viewer waits for a key.
enum class Screen { kTitle, kPrompt, kRepair, kMenu, kArticle };

struct ScreenCase {
    const char* name;
    Screen screen;
};

constexpr ScreenCase kWaitingScreens[] = {
    {"title", Screen::kTitle},          {"directory prompt", Screen::kPrompt},
    {"repair screen", Screen::kRepair}, {"contents menu", Screen::kMenu},
    {"article", Screen::kArticle},
};

// Opens the viewer, started in the source folder, and takes it on to the screen.
::testing::AssertionResult reach(WindowSession& session, Screen screen) {
    if (screen == Screen::kTitle) return session.open(Until::kTitle);
    if (auto opened = session.open(Until::kPrompt); !opened || screen == Screen::kPrompt) {
        return opened;
    }
    WindowDriver& window = session.window();
    if (screen == Screen::kRepair) {
        window.type("nowhere/");
        window.key("Return");
        return window.waitFor(repairShown) ? ::testing::AssertionSuccess()
                                           : ::testing::AssertionFailure() << "no repair screen";
    }
    window.type(kMagazine);
    window.key("Return");
    if (!window.waitFor([](const Framebuffer& f) { return quitLineRow(f) > 1; })) {
        return ::testing::AssertionFailure() << "no menu";
    }
    if (screen == Screen::kMenu) return ::testing::AssertionSuccess();
    window.key("Return");
    return window.waitFor(articleShown) ? ::testing::AssertionSuccess()
                                        : ::testing::AssertionFailure() << "no article";
}

TEST(HostFaults, LosingTheXServerOnAnyWaitingScreenIsTheNormalEnd) {
    for (const ScreenCase& c : kWaitingScreens) {
        SCOPED_TRACE(c.name);
        XServer server;
        if (!server.started()) GTEST_SKIP() << kNoXvfb;
        WindowSession session(server);
        ASSERT_TRUE(reach(session, c.screen)) << screenText(session.window().lastScreen());

        server.kill();
        const auto status = session.viewer().waitForExit(kEndLimit);
        ASSERT_TRUE(status.has_value()) << "the viewer goes on without its display";
        EXPECT_EQ(*status, 0);
        EXPECT_EQ(session.viewer().standardError(), "");
    }
}

TEST(HostFaults, AnotherClientKillingTheConnectionOrDestroyingTheWindowIsTheNormalEnd) {
    const std::pair<const char*, void (WindowDriver::*)() const> ways[] = {
        {"connection killed", &WindowDriver::killClient},
        {"window destroyed", &WindowDriver::destroy},
    };
    for (const auto& [name, take_away] : ways) {
        SCOPED_TRACE(name);
        WindowSession session;
        if (!session.hasDisplay()) GTEST_SKIP() << kNoXvfb;
        ASSERT_TRUE(reach(session, Screen::kMenu)) << screenText(session.window().lastScreen());

        (session.window().*take_away)();
        const auto status = session.viewer().waitForExit(kEndLimit);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, 0);
        EXPECT_EQ(session.viewer().standardError(), "");
    }
}

// What the print does, and when the viewer ends, when the print service trickles its answer.
struct PrintCase {
    const char* name;
    std::function<void(ChildProcess&, WindowDriver&)> during_print;
    int exit_status;
    std::chrono::milliseconds limit;
};

TEST(HostFaults, APrintOnATricklingServiceTimesOutOrEndsAtOnceWhenAskedTo) {
    const PrintCase cases[] = {
        // A state query that never completes: its request limit, 3 s.
        {"left to run", [](ChildProcess&, WindowDriver&) {}, 24, 3s + kEndLimit},
        {"SIGTERM", [](ChildProcess& viewer, WindowDriver&) { viewer.signal(SIGTERM); }, 0, 1s},
        {"window closed", [](ChildProcess&, WindowDriver& window) { window.requestClose(); }, 0,
         1s},
    };
    for (const PrintCase& c : cases) {
        SCOPED_TRACE(c.name);
        TricklingPrintService service(2000ms);
        ASSERT_TRUE(service.listening());
        WindowSession session(
            {.environment = {{"CUPS_SERVER", service.server()}, {"PRINTER", ""}, {"LPDEST", ""}}});
        if (!session.hasDisplay()) GTEST_SKIP() << kNoXvfb;
        ChildProcess& viewer = session.viewer();
        WindowDriver& window = session.window();
        ASSERT_TRUE(reach(session, Screen::kArticle)) << screenText(window.lastScreen());

        window.key("p");
        // Well inside the print: the state query waits on the service.
        const Clock::time_point asked = Clock::now() + 1500ms;
        pollUntil([&] { return service.connections() != 0; }, 1500ms, 10ms);
        ASSERT_GE(service.connections(), 1);
        std::this_thread::sleep_until(asked);
        const Clock::time_point start = Clock::now();
        c.during_print(viewer, window);

        const auto status = viewer.waitForExit(c.limit + kEndLimit);
        const auto took = Clock::now() - start;
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, c.exit_status);
        EXPECT_LT(took, c.limit);
        if (c.exit_status == 0) {
            EXPECT_EQ(viewer.standardError(), "");
        } else {
            EXPECT_EQ(viewer.standardError().rfind("\nError 24 at pgm-ctr: ", 0), 0u)
                << viewer.standardError();
            EXPECT_TRUE(viewer.standardError().ends_with(
                "\nzelkview: error 24: printing timed out: the print service, which P needs "
                "(--print-to FILE writes the pages into a file instead)\n"))
                << viewer.standardError();
        }
    }
}

TEST(HostFaults, MemoryRunningOutForGoodIsError14WithItsOneReportLine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the allocation shim cannot be preloaded before the address sanitizer";
#endif
    // Every allocation fails from the moment the article is opened: the reading fails, and so
    // does everything the error stop might want.
    const TempFolder folder("oom");
    folder.writeFile("VIEW.DAT", "1\r\nOOM.TXT    Memory runs out\r\n");
    folder.writeFile("OOM.TXT", "Never shown.\r\n");
    WindowSession session({.folder = folder.path(),
                           .environment = {{"LD_PRELOAD", ZELK_FAILING_ALLOCATIONS},
                                           {"ZELK_FAIL_ALLOCATIONS_AFTER_OPENING", "OOM.TXT"}}});
    if (!session.hasDisplay()) GTEST_SKIP() << kNoXvfb;
    ASSERT_TRUE(session.open(Until::kPrompt));
    WindowDriver& window = session.window();
    window.key("Return");
    ASSERT_TRUE(window.waitFor([](const Framebuffer& f) { return quitLineRow(f) == 2; }));
    window.key("Return");

    const auto status = session.viewer().waitForExit(kEndLimit);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 14);
    // The line under it too is made without the heap.
    EXPECT_EQ(session.viewer().standardError(), "\nError 14\nzelkview: error 14: out of memory\n");
}

TEST(HostFaults, AStandardErrorNobodyReadsKeepsTheExitStatus) {
    // No display: the error stop comes at once, and its report meets a pipe whose reader has gone.
    ChildProcess viewer({kViewer}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, kSourceDir,
                        ChildProcess::StandardError::kClosedPipe);
    EXPECT_EQ(viewer.waitForExit(kEndLimit), 5);
}

TEST(HostFaults, FullScreenWithoutAWindowManagerLeavesThePictureAsItWas) {
    WindowSession session;
    if (!session.hasDisplay()) GTEST_SKIP() << kNoXvfb;
    ASSERT_TRUE(reach(session, Screen::kPrompt));
    WindowDriver& window = session.window();
    const Framebuffer before = window.lastScreen();
    const int scale = window.scale();

    for (int toggles = 1; toggles <= 2; ++toggles) {
        SCOPED_TRACE(::testing::Message() << toggles << " toggles");
        window.key("alt+Return");
        // A key typed and erased after the toggle: once it is gone again, the toggle has been
        // handled, and the picture must be what it was.
        window.key("x");
        ASSERT_TRUE(window.waitFor([](const Framebuffer& f) {
            return rowText(f, 14).rfind("? x", 0) == 0;
        })) << screenText(window.lastScreen());
        window.key("BackSpace");
        ASSERT_TRUE(window.waitFor([&before](const Framebuffer& f) { return f == before; }))
            << screenText(window.lastScreen());
        EXPECT_EQ(window.scale(), scale);
    }
    session.viewer().signal(SIGTERM);
    EXPECT_EQ(session.viewer().waitForExit(kEndLimit), 0);
}

}  // namespace
}  // namespace zelk::testing
