// Times key presses against the frames they bring, from outside the program, the same way for
// any X11 program: each key is pressed through the XTEST extension and the frame it brings is
// seen as the damage of the program's window (DAMAGE extension) after it. A frame sent as
// several rectangles is complete once the last of them is drawn: each report of new damage is
// answered by taking the damage away and waiting for the server's reply, which comes after
// whatever it drew before; the frame is complete at the last such reply before the window
// rests. So the server sends one event for each batch of drawing, not one for each rectangle,
// which would cost it more the more rectangles a program sends. No screenshot is taken, so the
// program and the X server do no more than they would for a person.
//
//   key_to_frame WINDOW settle QUIET_MS
//       Returns once the window has gone QUIET_MS without being drawn (a screen is complete).
//   key_to_frame WINDOW keys COUNT PID SERVER_PID PAUSE_MS KEY...
//       Presses COUNT keys, PAUSE_MS apart, taking the KEYs in turn (X key names: Down, Return,
//       a, BackSpace). For each, prints the microseconds from the press to the complete frame
//       (its last rectangle drawn), the processor time of the program PID and of the X server
//       SERVER_PID in microseconds, from just before the press until the program is at rest
//       again (the key's release included), and the window's pixels drawn.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long a key may take to bring its frame before the run is given up.
constexpr auto kLongestKeyToFrame = 5s;
constexpr auto kLongestSettle = 60s;
// After a frame: no drawing for this long means the frame is complete and the program at rest.
constexpr auto kAtRestAfter = 40ms;

// Nanoseconds the process has run on a processor, all its threads together.
std::uint64_t processorNs(long pid) {
    std::uint64_t total = 0;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        std::uint64_t ns = 0;
        if (schedstat >> ns) total += ns;
    }
    return total;
}

// What the window drew: how many pixels, and when the last were seen drawn.
struct Drawing {
    long pixels = 0;
    Clock::time_point last;
};

class DamageWatch {
  public:
    DamageWatch(Display* display, Window window) : display_(display) {
        int error_base = 0;
        if (!XDamageQueryExtension(display, &event_base_, &error_base)) return;
        damage_ = XDamageCreate(display, window, XDamageReportNonEmpty);
        drawn_ = XFixesCreateRegion(display, nullptr, 0);
        XSync(display, False);
    }
    bool ready() const { return damage_ != 0; }

    // Waits until the window is drawn or the deadline passes, adding what was drawn; true when
    // something was.
    bool waitForDrawing(Clock::time_point deadline, Drawing& drawing) {
        for (;;) {
            bool drawn = false;
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type != event_base_ + XDamageNotify) continue;
                takeDamage(drawing);
                drawn = true;
            }
            if (drawn) return true;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left <= 0ms) return false;
            pollfd connection{ConnectionNumber(display_), POLLIN, 0};
            poll(&connection, 1, static_cast<int>(left.count()) + 1);
        }
    }

    // Waits until the window has gone the quiet time without drawing; false at the deadline.
    bool waitForRest(Clock::duration quiet, Clock::time_point deadline, Drawing& drawing) {
        for (;;) {
            const auto quiet_until = Clock::now() + quiet;
            if (quiet_until > deadline) return false;
            if (!waitForDrawing(quiet_until, drawing)) return true;
        }
    }
    bool waitForRest(Clock::duration quiet, Clock::time_point deadline) {
        Drawing ignored;
        return waitForRest(quiet, deadline, ignored);
    }

  private:
    // Takes the damage away, adding its pixels; the reply to the request for them comes once
    // the server has done all the drawing it was asked for before.
    void takeDamage(Drawing& drawing) {
        XDamageSubtract(display_, damage_, None, drawn_);
        int count = 0;
        XRectangle bounds;
        XRectangle* rectangles = XFixesFetchRegionAndBounds(display_, drawn_, &count, &bounds);
        drawing.last = Clock::now();
        for (int i = 0; i < count; ++i) {
            drawing.pixels += long{rectangles[i].width} * long{rectangles[i].height};
        }
        if (rectangles != nullptr) XFree(rectangles);
    }

    Display* display_;
    int event_base_ = 0;
    Damage damage_ = 0;
    XserverRegion drawn_ = 0;
};

int settle(DamageWatch& watch, long quiet_ms) {
    if (!watch.waitForRest(std::chrono::milliseconds(quiet_ms), Clock::now() + kLongestSettle)) {
        std::fprintf(stderr, "key_to_frame: the window never came to rest\n");
        return 1;
    }
    return 0;
}

int timeKeys(Display* display, DamageWatch& watch, long count, long pid, long server_pid,
             std::chrono::milliseconds pause, const std::vector<KeyCode>& keys) {
    if (!watch.waitForRest(kAtRestAfter, Clock::now() + kLongestSettle)) return 1;
    for (long i = 0; i < count; ++i) {
        const KeyCode key = keys[static_cast<std::size_t>(i) % keys.size()];
        const std::uint64_t program_before = processorNs(pid);
        const std::uint64_t server_before = processorNs(server_pid);
        const auto pressed = Clock::now();
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XFlush(display);
        Drawing frame;
        if (!watch.waitForDrawing(pressed + kLongestKeyToFrame, frame)) {
            std::fprintf(stderr, "key_to_frame: key %ld brought no frame\n", i + 1);
            return 1;
        }
        if (!watch.waitForRest(kAtRestAfter, pressed + kLongestSettle, frame)) return 1;
        XTestFakeKeyEvent(display, key, False, CurrentTime);
        XFlush(display);
        if (!watch.waitForRest(kAtRestAfter, Clock::now() + kLongestSettle)) return 1;
        const auto latency_us =
            std::chrono::duration_cast<std::chrono::microseconds>(frame.last - pressed).count();
        std::printf("%lld %.1f %.1f %ld\n", static_cast<long long>(latency_us),
                    static_cast<double>(processorNs(pid) - program_before) / 1e3,
                    static_cast<double>(processorNs(server_pid) - server_before) / 1e3,
                    frame.pixels);
        std::this_thread::sleep_until(pressed + pause);
    }
    return 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: key_to_frame WINDOW settle QUIET_MS\n"
                 "       key_to_frame WINDOW keys COUNT PID SERVER_PID PAUSE_MS KEY...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return usage();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "key_to_frame: no X display\n");
        return 1;
    }
    int xtest_event = 0, xtest_error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &xtest_event, &xtest_error, &major, &minor)) {
        std::fprintf(stderr, "key_to_frame: the X server has no XTEST extension\n");
        return 1;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    DamageWatch watch(display, window);
    if (!watch.ready()) {
        std::fprintf(stderr, "key_to_frame: the X server has no DAMAGE extension\n");
        return 1;
    }
    const std::string mode = argv[2];
    if (mode == "settle") return settle(watch, std::strtol(argv[3], nullptr, 10));
    if (mode != "keys" || argc < 8) return usage();
    std::vector<KeyCode> keys;
    for (int i = 7; i < argc; ++i) {
        const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(argv[i]));
        if (code == 0) {
            std::fprintf(stderr, "key_to_frame: no key %s\n", argv[i]);
            return 2;
        }
        keys.push_back(code);
    }
    return timeKeys(display, watch, std::strtol(argv[3], nullptr, 10),
                    std::strtol(argv[4], nullptr, 10), std::strtol(argv[5], nullptr, 10),
                    std::chrono::milliseconds(std::strtol(argv[6], nullptr, 10)), keys);
}
