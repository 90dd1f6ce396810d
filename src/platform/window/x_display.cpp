#include "platform/window/x_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "core/errors/error_number.h"
#include "core/errors/location.h"

namespace zelk::x_display {

namespace {

// The ways a client asks the window manager to change a window's state (the _NET_WM_STATE
// message of the Extended Window Manager Hints).
constexpr long kToggleState = 2;
constexpr long kFromAnApplication = 1;
constexpr int kPropertyFormat = 32;
constexpr int kTextFormat = 8;

volatile std::sig_atomic_t g_loss = static_cast<std::sig_atomic_t>(Loss::kNone);
Display* g_display = nullptr;
unsigned long g_window = 0;
bool g_opened = false;
// While the window manager is looked for, its windows may be gone: every error is then expected.
bool g_expecting_errors = false;
XErrorHandler g_previous_error_handler = nullptr;

void note(Loss loss) {
    // The first loss is what happened; what follows from it changes nothing.
    if (g_loss == static_cast<std::sig_atomic_t>(Loss::kNone)) {
        g_loss = static_cast<std::sig_atomic_t>(loss);
    }
}

// The end of a session that cannot unwind: nothing but system calls, no heap.
[[noreturn]] void endAtOnce() {
    int status = 0;
    std::array<char, 64> report{};
    int length = 0;
    if (loss() == Loss::kOutOfMemory) {
        status = error::kOutOfStringSpace;
        length = std::snprintf(report.data(), report.size(), "\nError %d\n", status);
    } else if (!g_opened) {
        status = error::kIllegalFunctionCall;
        length = std::snprintf(report.data(), report.size(), "\nError %d at pgm-ctr: %d\n", status,
                               location::kWindowLostWhileOpening);
    }
    if (length > 0) (void)!::write(STDERR_FILENO, report.data(), static_cast<std::size_t>(length));
    ::_exit(status);
}

extern "C" int noteBrokenConnection(Display* display) {
    // Xlib gives a connection up this way also when its own allocations fail.
    note(errno == ENOMEM ? Loss::kOutOfMemory : Loss::kConnectionBroken);
    if (display != g_display || display == nullptr) endAtOnce();
    return 0;
}

// Called by Xlib after the handler above, instead of exiting: Xlib returns to its caller, and
// every later call on the broken connection does nothing.
extern "C" void carryOnWithoutConnection(Display*, void*) {}

// SDL wakes its event loop with an event sent to our window over a second connection; one sent
// as the window goes away comes back as BadWindow, harmless. Errors about our window after
// another client destroyed it end the session. Every other error goes on as before.
extern "C" int noteErrors(Display* display, XErrorEvent* error) {
    if (g_expecting_errors) return 0;
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    const bool about_our_window =
        (error->error_code == BadWindow || error->error_code == BadDrawable) && g_window != 0 &&
        error->resourceid == g_window;
    if (about_our_window) {
        note(Loss::kWindowDestroyed);
        return 0;
    }
    return g_previous_error_handler != nullptr ? g_previous_error_handler(display, error) : 0;
}

// The window a window manager names as its own on the given window, or None.
Window supportingWindow(Display* display, Window window, Atom check) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    Window found = None;
    if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &left, &data) == Success &&
        type == XA_WINDOW && format == kPropertyFormat && count == 1 && data != nullptr) {
        found = *reinterpret_cast<const Window*>(data);
    }
    if (data != nullptr) XFree(data);
    return found;
}

// A window manager that follows the Extended Window Manager Hints names a window of its own on
// the root window and again on that window itself; a name left behind by one that has gone
// points nowhere.
bool windowManagerRuns(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    XSync(display, False);
    g_expecting_errors = true;
    const Window named = supportingWindow(display, DefaultRootWindow(display), check);
    const bool runs = named != None && supportingWindow(display, named, check) == named;
    XSync(display, False);
    g_expecting_errors = false;
    return runs;
}

}  // namespace

void installHandlers() {
    static const bool installed = [] {
        XSetIOErrorHandler(noteBrokenConnection);
        g_previous_error_handler = XSetErrorHandler(noteErrors);
        return true;
    }();
    (void)installed;
}

void watch(_XDisplay* display, unsigned long window) {
    g_display = display;
    g_window = window;
    g_opened = true;
    g_loss = static_cast<std::sig_atomic_t>(Loss::kNone);
    XSetIOErrorExitHandler(display, carryOnWithoutConnection, nullptr);
}

void forget() {
    g_display = nullptr;
    g_window = 0;
    g_opened = false;
    g_loss = static_cast<std::sig_atomic_t>(Loss::kNone);
}

Loss loss() {
    return static_cast<Loss>(g_loss);
}

bool watching() {
    return g_display != nullptr;
}

void probe() {
    if (g_display != nullptr && loss() == Loss::kNone) XSync(g_display, False);
}

void setTitle(std::string_view utf8_title) {
    if (g_display == nullptr || loss() != Loss::kNone) return;
    const Atom utf8_string = XInternAtom(g_display, "UTF8_STRING", False);
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8_title.data());
    const auto length = static_cast<int>(utf8_title.size());
    for (const char* property : {"_NET_WM_NAME", "_NET_WM_ICON_NAME", "WM_NAME"}) {
        XChangeProperty(g_display, g_window, XInternAtom(g_display, property, False), utf8_string,
                        kTextFormat, PropModeReplace, bytes, length);
    }
    XFlush(g_display);
}

bool toggleFullScreenThroughWindowManager() {
    if (g_display == nullptr || loss() != Loss::kNone || !windowManagerRuns(g_display)) {
        return false;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = g_window;
    event.xclient.message_type = XInternAtom(g_display, "_NET_WM_STATE", False);
    event.xclient.format = kPropertyFormat;
    event.xclient.data.l[0] = kToggleState;
    event.xclient.data.l[1] =
        static_cast<long>(XInternAtom(g_display, "_NET_WM_STATE_FULLSCREEN", False));
    event.xclient.data.l[3] = kFromAnApplication;
    XSendEvent(g_display, DefaultRootWindow(g_display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // Sent, not waited for: the window manager's new size arrives as an ordinary resize.
    XFlush(g_display);
    return true;
}

}  // namespace zelk::x_display
