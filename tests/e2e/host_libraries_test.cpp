// The libraries each way of running the real program maps: the window's (SDL2, Xlib,
// libwayland-client, loaded with the window host's module) only when a window opens, never for
// the terminal, the export or the options that only print. A window that cannot be loaded
// counts as no display.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/file_bytes.h"
#include "support/pseudo_terminal.h"
#include "support/temp_folder.h"
#include "viewer_screens.h"
#include "window_session.h"
#include "x_session.h"

namespace zelk::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const fs::path kSample = fs::path(kSourceDir) / "examples/magazine";
// A file of each of them, as /proc/PID/maps names it.
const std::vector<std::string> kWindowLibraries = {"/libSDL2-2.0.so", "/libX11.so",
                                                   "/libwayland-client.so",
                                                   std::string("/") + ZELK_WINDOW_MODULE_FILE};
// What the title shows in text cells once it is drawn.
constexpr std::string_view kTitleText = "ZELK MAGAZINE VIEW";

std::vector<std::string> windowLibrariesIn(const std::string& maps) {
    std::vector<std::string> found;
    for (const std::string& library : kWindowLibraries) {
        if (maps.find(library) != std::string::npos) found.push_back(library);
    }
    return found;
}

std::string mapsOf(pid_t pid) {
    return fileBytes("/proc/" + std::to_string(pid) + "/maps");
}

// The program on a pseudo-terminal of 80x30, with the environment changed as given (an empty
// value unsets a variable); its address space is read once its first screen has come.
struct TerminalRun {
    bool shown = false;
    std::string maps;
    int status = -1;
};

TerminalRun runOnPseudoTerminal(const std::string& program, const std::vector<std::string>& args,
                                const std::map<std::string, std::string>& env_changes) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    PseudoTerminal terminal(argv, env_changes, kSample.string());
    TerminalRun run;
    run.shown = terminal.readUntil(kTitleText, 10s);
    run.maps = mapsOf(terminal.pid());
    run.status = terminal.endWith(SIGTERM).value_or(-1);
    return run;
}

TEST(HostLibraries, TheOptionsThatPrintAndTheExportMapNoneOfTheWindowsLibraries) {
    XServer server;
    if (!server.started()) GTEST_SKIP() << kNoXvfb;
    const TempFolder temp;
    const std::vector<std::vector<std::string>> cases = {
        {"--help"},
        {"--version"},
        {"--export", temp / "site", kSample.string()},
    };
    for (const std::vector<std::string>& options : cases) {
        SCOPED_TRACE(options.front());
        const std::string maps_file = temp / "maps.txt";
        // A display is there: these runs have no use for it.
        auto environment = viewerEnvironment(server);
        environment["LD_PRELOAD"] = ZELK_MAPS_AT_EXIT;
        environment["ZELK_TEST_MAPS_AT_EXIT"] = maps_file;
        environment["ASAN_OPTIONS"] = "verify_asan_link_order=0";
        std::vector<std::string> argv = {kViewer};
        argv.insert(argv.end(), options.begin(), options.end());
        ChildProcess viewer(argv, environment, temp.path());
        ASSERT_EQ(viewer.waitForExit(10s), 0) << viewer.standardError();
        const std::string maps = fileBytes(maps_file);
        ASSERT_NE(maps.find("/libc.so"), std::string::npos) << "no maps written";
        EXPECT_EQ(windowLibrariesIn(maps), std::vector<std::string>{});
        fs::remove(maps_file);
    }
}

TEST(HostLibraries, TheTerminalMapsNoneOfThemChosenOrFallenBackTo) {
    XServer server;
    if (!server.started()) GTEST_SKIP() << kNoXvfb;
    struct Case {
        const char* label;
        std::vector<std::string> options;
        std::map<std::string, std::string> environment;
    };
    const Case cases[] = {
        {"chosen, with a display there", {"--terminal=cells"}, viewerEnvironment(server)},
        {"without a display", {}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        auto environment = test.environment;
        environment["TERM"] = "xterm";
        const TerminalRun run = runOnPseudoTerminal(kViewer, test.options, environment);
        ASSERT_TRUE(run.shown);
        EXPECT_EQ(windowLibrariesIn(run.maps), std::vector<std::string>{});
        EXPECT_EQ(run.status, 0);
    }
}

TEST(HostLibraries, AWindowMapsThemOnceItOpens) {
    WindowSession session({.folder = kSample.string()});
    if (!session.hasDisplay()) GTEST_SKIP() << kNoXvfb;
    ASSERT_TRUE(session.open(WindowSession::Until::kTitle));
    EXPECT_EQ(windowLibrariesIn(mapsOf(session.viewer().pid())), kWindowLibraries);
    session.viewer().signal(SIGTERM);
    EXPECT_EQ(session.viewer().waitForExit(5s), 0);
}

// The program copied to a folder of its own, without its module or with one that does not load
// (as when SDL is missing): a window there is no display, so the viewer draws in the terminal it
// was started from, or stops with error 5.
TEST(HostLibraries, AWindowThatCannotBeLoadedIsNoDisplay) {
    XServer server;
    if (!server.started()) GTEST_SKIP() << kNoXvfb;
    for (const bool broken_module : {false, true}) {
        SCOPED_TRACE(broken_module ? "a module that does not load" : "no module");
        const TempFolder temp;
        const std::string program = temp / "zelkview";
        fs::copy_file(kViewer, program);
        if (broken_module) temp.writeFile(ZELK_WINDOW_MODULE_FILE, "not a shared library\n");

        ChildProcess window_only({program, "--window"}, viewerEnvironment(server),
                                 kSample.string());
        EXPECT_EQ(window_only.waitForExit(10s), 5);
        const std::string report = window_only.standardError();
        EXPECT_EQ(report.rfind("\nError 5 at pgm-ctr: 101\n", 0), 0u) << report;

        auto environment = viewerEnvironment(server);
        environment["TERM"] = "xterm";
        const TerminalRun run = runOnPseudoTerminal(program, {}, environment);
        EXPECT_TRUE(run.shown);
        EXPECT_EQ(run.status, 0);
    }
}

}  // namespace
}  // namespace zelk::testing
