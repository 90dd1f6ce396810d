// What the window platform does that needs no display: signals, the clock, and a failed open.
#include "platform/window/sdl_platform.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "core/fatal_error.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_printer_port.h"
#include "viewer/viewer.h"

namespace zelk {
namespace {

TEST(SdlPlatform, TerminatingSignalsAskForTheNormalEnd) {
    for (const int signal_number : {SIGHUP, SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal_number);
        SdlPlatform platform;
        EXPECT_TRUE(platform.takeKey().empty());
        std::raise(signal_number);
        EXPECT_THROW(platform.takeKey(), EndRequest);
        EXPECT_THROW(platform.waitForTickAfter(platform.clockTicks()), EndRequest);
    }
}

TEST(SdlPlatform, WaitingForATickEndsOnceTheClockHasMovedOn) {
    SdlPlatform platform;
    const std::uint64_t tick = platform.clockTicks();
    platform.waitForTickAfter(tick);
    EXPECT_GT(platform.clockTicks(), tick);
    // A tick that is already over ends the wait at once, without a change of clock needed.
    const std::uint64_t now = platform.clockTicks();
    platform.waitForTickAfter(now - 1);
    EXPECT_LE(platform.clockTicks(), now + 1);
}

TEST(SdlPlatform, WithoutADisplayTheViewerStopsWithError5OnTheTerminal) {
    // No X server and no Wayland session: SDL's offscreen driver would still start, and must
    // not stand in for a display nobody can see.
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}) {
        ::unsetenv(name);
    }
    testing::internal::CaptureStderr();
    int status = -1;
    {
        SdlPlatform platform;
        MemoryFileSystem files;
        MemoryPrinterPort printer;
        status = Viewer(platform, files, printer).run();
    }
    const std::string terminal = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 5);
    EXPECT_EQ(terminal, "\nError 5 at pgm-ctr: 101\n");
}

}  // namespace
}  // namespace zelk
