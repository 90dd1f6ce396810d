// What the window platform does that needs no display: signals, the clock, and a failed open.
#include "platform/window/sdl_platform.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "core/errors/fatal_error.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_printer_port.h"
#include "support/poll_until.h"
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

// Whether the thread sleeps in the system call a wait for input sleeps in.
bool sleepsWaitingForInput(pid_t thread) {
    std::ifstream syscall("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    return syscall >> number && number == SYS_ppoll;
}

// The signal is taken on this thread while another one waits for a key: only the wake-up the
// handler leaves behind, not an interrupted system call, can end that wait.
TEST(SdlPlatform, AnEndSignalEndsAWaitForAKeyWhicheverThreadTakesIt) {
    for (const int signal_number : {SIGHUP, SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal_number);
        SdlPlatform platform;
        std::atomic<pid_t> waiter_id{0};
        std::promise<bool> ended;
        std::future<bool> ended_by_request = ended.get_future();
        std::thread waiter([&] {
            waiter_id = gettid();
            try {
                platform.waitForKey();
                ended.set_value(false);
            } catch (const EndRequest&) {
                ended.set_value(true);
            }
        });
        // A bound for a hang, not a speed: the waiter is asleep within microseconds.
        testing::pollUntil([&] { return waiter_id != 0 && sleepsWaitingForInput(waiter_id); },
                           std::chrono::seconds(5), std::chrono::milliseconds(0));
        std::raise(signal_number);
        if (ended_by_request.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            waiter.detach();
            FAIL() << "the wait went on after the signal";
        }
        waiter.join();
        EXPECT_TRUE(ended_by_request.get());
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
    ::testing::internal::CaptureStderr();
    int status = -1;
    {
        SdlPlatform platform;
        MemoryFileSystem files;
        MemoryPrinterPort printer;
        status = Viewer(platform, files, printer).run();
    }
    const std::string terminal = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 5);
    EXPECT_EQ(terminal, "\nError 5 at pgm-ctr: 101\n");
}

}  // namespace
}  // namespace zelk
