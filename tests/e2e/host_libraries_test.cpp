// The libraries each way of running the real program maps: the window's (SDL2, Xlib,
// libwayland-client, loaded with the window host's module) only when a window opens, never for
// the terminal, the export or the options that only print. A window that cannot be loaded
// counts as no display.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_folder.h"
#include "viewer_screens.h"
#include "x_session.h"

namespace zelk::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kSample = fs::path(kSourceDir) / "examples/magazine";
// A file of each of them, as /proc/PID/maps names it.
const std::vector<std::string> kWindowLibraries = {"/libSDL2-2.0.so", "/libX11.so",
                                                   "/libwayland-client.so",
                                                   std::string("/") + ZELK_WINDOW_MODULE_FILE};
// What the title shows in text cells once it is drawn.
constexpr std::string_view kTitleText = "ZELK MAGAZINE VIEW";

std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> windowLibrariesIn(const std::string& maps) {
    std::vector<std::string> found;
    for (const std::string& library : kWindowLibraries) {
        if (maps.find(library) != std::string::npos) found.push_back(library);
    }
    return found;
}

std::string mapsOf(pid_t pid) {
    return fileText("/proc/" + std::to_string(pid) + "/maps");
}

// The program on a pseudo-terminal of 80x30, with the environment changed as given; its
// address space is read once its first screen has come.
struct TerminalRun {
    bool shown = false;
    std::string maps;
    int status = -1;
};

TerminalRun runOnPseudoTerminal(const std::string& program, const std::vector<std::string>& args,
                                const std::map<std::string, std::string>& env_changes) {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 30;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        for (const auto& [name, value] : env_changes) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        if (chdir(kSample.c_str()) != 0) _exit(126);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    TerminalRun run;
    std::string seen;
    const auto deadline = Clock::now() + 10s;
    while (!run.shown && Clock::now() < deadline) {
        pollfd readable{master, POLLIN, 0};
        if (poll(&readable, 1, 1000) <= 0) continue;
        char buffer[65536];
        const ssize_t count = read(master, buffer, sizeof buffer);
        if (count <= 0) break;
        seen.append(buffer, static_cast<std::size_t>(count));
        run.shown = seen.find(kTitleText) != std::string::npos;
    }
    run.maps = mapsOf(pid);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    close(master);
    return run;
}

TEST(HostLibraries, TheOptionsThatPrintAndTheExportMapNoneOfTheWindowsLibraries) {
    XServer server;
    if (!server.started()) GTEST_SKIP() << "Xvfb could not be started";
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
        const std::string maps = fileText(maps_file);
        ASSERT_NE(maps.find("/libc.so"), std::string::npos) << "no maps written";
        EXPECT_EQ(windowLibrariesIn(maps), std::vector<std::string>{});
        fs::remove(maps_file);
    }
}

TEST(HostLibraries, TheTerminalMapsNoneOfThemChosenOrFallenBackTo) {
    XServer server;
    if (!server.started()) GTEST_SKIP() << "Xvfb could not be started";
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
    XServer server;
    if (!server.started()) GTEST_SKIP() << "Xvfb could not be started";
    ChildProcess viewer({kViewer}, viewerEnvironment(server), kSample.string());
    WindowDriver window(server, viewer.pid());
    ASSERT_TRUE(window.found());
    ASSERT_TRUE(window.waitFor(titleAtRest)) << screenText(window.lastScreen());
    EXPECT_EQ(windowLibrariesIn(mapsOf(viewer.pid())), kWindowLibraries);
    viewer.signal(SIGTERM);
    EXPECT_EQ(viewer.waitForExit(5s), 0);
}

// The program copied to a folder of its own, without its module or with one that does not load
// (as when SDL is missing): a window there is no display, so the viewer draws in the terminal it
// was started from, or stops with error 5.
TEST(HostLibraries, AWindowThatCannotBeLoadedIsNoDisplay) {
    XServer server;
    if (!server.started()) GTEST_SKIP() << "Xvfb could not be started";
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
