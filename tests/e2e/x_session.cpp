/*
 * Gives the window tests a private Xvfb, child processes with a chosen environment, and hands and
 * eyes made of xdotool, xwd and Xlib calls. An XServer must have its display name before a program
 * can be started on it, and a WindowDriver then finds that program's window by process ID. Waiting
 * for a screen repeats one path: capture the window, reduce it to palette indices at the picture's
 * own size, and ask the test's condition.
 */
#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "core/display/colour.h"
#include "shell_command.h"
#include "support/file_bytes.h"
#include "support/poll_until.h"

extern char** environ;

namespace zelk::testing {

namespace {

using namespace std::chrono_literals;

// mkstemp fills in the X's within pattern itself, so the returned string is the real name. The
// empty file stays on disk, and removing it is the caller's task.
std::string temporaryPath(const std::string& stem) {
    std::string pattern = "/tmp/zelk-" + stem + "-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd >= 0) ::close(fd);
    return pattern;
}

// The four bytes 00 00 05 56 give 5 * 256 + 86 = 1366 on a host of either byte order.
std::uint32_t bigEndian32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// Counts the zero bits below the lowest set one: 0xFF0000 gives 16. The test for a zero mask keeps
// the loop from running forever.
int shiftOf(std::uint32_t mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// A colour must match exactly. 255 marks one outside the palette, the same value screenshot fills
// an unread frame with.
std::uint8_t paletteIndex(std::uint32_t rgb) {
    for (std::size_t i = 0; i < kVgaPaletteRgb.size(); ++i) {
        if (kVgaPaletteRgb[i] == rgb) return static_cast<std::uint8_t>(i);
    }
    return 255;
}

}  // namespace

// The command is a line for the shell, so callers quote free text themselves. Its error output is
// dropped, and a failure shows only in what is missing from the result.
std::string runCommand(const std::string& display, const std::string& command) {
    return commandOutput("DISPLAY=" + display + " " + command + " 2>/dev/null");
}

// Xvfb picks a free display number itself and writes it to descriptor 3, here a FIFO, so servers
// running side by side do not collide.
XServer::XServer() {
    std::string fifo = temporaryPath("xvfb-fd");
    ::unlink(fifo.c_str());
    // mkfifo refuses a path that exists, which is why the file temporaryPath made is removed
    // first.
    if (mkfifo(fifo.c_str(), 0600) != 0) return;
    const pid_t pid = fork();
    if (pid == 0) {
        // Opening a FIFO for writing waits for a reader, so the child goes on once the parent
        // opens its end below.
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        dup2(fd, 3);
        const int null_fd = ::open("/dev/null", O_WRONLY);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1600x1200x24", "-nolisten",
               "tcp", "-noreset", static_cast<char*>(nullptr));
        // Reached only when Xvfb cannot be executed. Exiting closes the FIFO, so the parent reads
        // end of file instead of waiting on.
        _exit(127);
    }
    if (pid < 0) return;
    pid_ = pid;
    std::ifstream numbers(fifo);
    std::string number;
    // Blocks until Xvfb has written its number or has ended. The number 7 becomes display ":7".
    std::getline(numbers, number);
    ::unlink(fifo.c_str());
    if (number.empty()) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        // The process is reaped, so the destructor must not signal a number that may since belong
        // to another.
        pid_ = -1;
        return;
    }
    display_ = ":" + number;
}

XServer::~XServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

// Ends the server without letting it shut down, as a crash would. A second call, or the destructor
// after it, finds pid_ at -1 and does nothing.
void XServer::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

// argv[0] must be a path, as execve does not search PATH. env_changes is laid over the inherited
// environment, and an empty value removes the variable.
ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& env_changes,
                           const std::string& working_dir, StandardError standard_error) {
    stderr_path_ = temporaryPath("stderr");
    int closed_pipe[2] = {-1, -1};
    if (standard_error == StandardError::kClosedPipe && pipe(closed_pipe) != 0) return;
    std::vector<std::string> env_strings;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string item(*entry);
        const std::string name = item.substr(0, item.find('='));
        // Inherited entries that env_changes names are left out here, so no name appears twice.
        if (env_changes.count(name) == 0) env_strings.push_back(item);
    }
    for (const auto& [name, value] : env_changes) {
        if (!value.empty()) env_strings.push_back(name + "=" + value);
    }
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(working_dir.c_str()) != 0) _exit(126);
        // The child must close its own copy of the read end too, or it would count as a reader and
        // its writes would not fail.
        if (closed_pipe[1] >= 0) {
            ::close(closed_pipe[0]);
            dup2(closed_pipe[1], 2);
        } else {
            const int err = ::open(stderr_path_.c_str(), O_WRONLY | O_TRUNC);
            dup2(err, 2);
        }
        const int null_fd = ::open("/dev/null", O_RDWR);
        // Standard input is at its end from the start and standard output is discarded, so neither
        // is a terminal.
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        std::vector<char*> args;
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& item : env_strings) envp.push_back(item.data());
        envp.push_back(nullptr);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    // The reader goes at once: whatever the program writes on standard error finds no one.
    for (const int end : closed_pipe) {
        if (end >= 0) ::close(end);
    }
    pid_ = pid;
}

ChildProcess::~ChildProcess() {
    // Once status_ is set the process has been reaped and its number may be in use again, so it is
    // not signalled.
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    ::unlink(stderr_path_.c_str());
}

// Also collects the status of a process that has ended, which a later waitForExit then returns at
// once.
bool ChildProcess::running() {
    return !waitForExit(0ms).has_value();
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
    // waitpid hands out a status only once, so it is kept for later calls.
    if (status_) return status_;
    pollUntil(
        [this] {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
            // Exit code 5 gives 5, and an end by SIGTERM, signal 15, gives -15. On a timeout the
            // result is empty and the process runs on.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            return true;
        },
        timeout, 5ms);
    return status_;
}

std::string ChildProcess::standardError() const {
    return fileBytes(stderr_path_);
}

void ChildProcess::signal(int signal_number) const {
    kill(pid_, signal_number);
}

WindowDriver::WindowDriver(const XServer& server, pid_t pid) : display_(server.display()) {
    pollUntil(
        [&] {
            std::istringstream ids(
                runCommand(display_, "xdotool search --pid " + std::to_string(pid)));
            // When the process has several windows, the last one listed is kept.
            std::string id;
            while (ids >> id) window_ = id;
            return !window_.empty();
        },
        10s, 20ms);
    // Key presses go to whichever window has the focus, and no window manager is started here to
    // give it.
    if (!window_.empty()) runCommand(display_, "xdotool windowfocus --sync " + window_);
}

void WindowDriver::requestClose() const {
    requestWindowClose(display_, window_);
}

// Sends the message a window manager sends for its close button. The client decides what to do
// with it, so its window may live on.
void requestWindowClose(const std::string& display, const std::string& window) {
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(x, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay(x);
}

namespace {

// A window property of 8-bit items as text; empty when the window has none of that type.
std::string textProperty(Display* x, Window window, const char* name, const char* type) {
    Atom actual_type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char* value = nullptr;
    std::string text;
    // The length counts 32-bit units, so at most 4096 bytes are read. A property of another type
    // yields zero items and so an empty text.
    if (XGetWindowProperty(x, window, XInternAtom(x, name, False), 0, 1024, False,
                           XInternAtom(x, type, False), &actual_type, &format, &items, &left,
                           &value) == Success &&
        value != nullptr) {
        if (format == 8) text.assign(reinterpret_cast<const char*>(value), items);
        XFree(value);
    }
    return text;
}

}  // namespace

// The name from _NET_WM_NAME, which is UTF-8, or else WM_NAME: SDL's message box names itself
// in UTF-8 only, which xdotool does not read.
std::vector<TopLevelWindow> topLevelWindows(const std::string& display) {
    std::vector<TopLevelWindow> windows;
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) return windows;
    const Atom window_type = XInternAtom(x, "_NET_WM_WINDOW_TYPE", False);
    const Atom dialog_type = XInternAtom(x, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Only direct children of the root are listed, in stacking order with the topmost last.
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count; ++i) {
            TopLevelWindow window;
            window.id = std::to_string(children[i]);
            window.name = textProperty(x, children[i], "_NET_WM_NAME", "UTF8_STRING");
            if (window.name.empty()) {
                window.name = textProperty(x, children[i], "WM_NAME", "STRING");
            }
            Atom actual_type = 0;
            int format = 0;
            unsigned long items = 0;
            unsigned long left = 0;
            unsigned char* value = nullptr;
            if (XGetWindowProperty(x, children[i], window_type, 0, 1, False, XA_ATOM, &actual_type,
                                   &format, &items, &left, &value) == Success &&
                value != nullptr) {
                // A window without the property yields zero items, so the count is checked before
                // the value is read. Xlib hands out 32-bit items as longs, the size of an Atom.
                window.dialog = items == 1 && *reinterpret_cast<Atom*>(value) == dialog_type;
                XFree(value);
            }
            windows.push_back(window);
        }
        if (children != nullptr) XFree(children);
    }
    XCloseDisplay(x);
    return windows;
}

// Cuts the client's connection to the server, whereas destroy takes away only the window.
void WindowDriver::killClient() const {
    runCommand(display_, "xdotool windowkill " + window_);
}

void WindowDriver::destroy() const {
    Display* x = XOpenDisplay(display_.c_str());
    if (x == nullptr) return;
    XDestroyWindow(x, std::stoul(window_));
    // Waits until the server has carried out the request, so the window is gone on return.
    XSync(x, False);
    XCloseDisplay(x);
}

void WindowDriver::resize(int width_px, int height_px) const {
    runCommand(display_, "xdotool windowsize --sync " + window_ + " " + std::to_string(width_px) +
                             " " + std::to_string(height_px));
}

// Names no window: the key goes to the one with the focus, set in the constructor.
void WindowDriver::key(const std::string& name) const {
    runCommand(display_, "xdotool key --delay 30 " + shellQuoted(name));
}

void WindowDriver::type(const std::string& text) const {
    runCommand(display_, "xdotool type --delay 30 " + shellQuoted(text));
}

// Reads an xwd dump: a header of 32-bit words, a colour table, then the rows. A dump that is
// missing, too short or not 32 bits per pixel gives the picture as it was constructed.
WindowPixels captureWindow(const std::string& display, const std::string& window) {
    const std::string path = temporaryPath("shot");
    runCommand(display, "xwd -silent -id " + window + " -out " + path);
    const std::string data = fileBytes(path);
    ::unlink(path.c_str());
    WindowPixels picture;
    if (data.size() < 100) return picture;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const std::uint32_t header_size = bigEndian32(bytes);
    const std::uint32_t width = bigEndian32(bytes + 16);
    const std::uint32_t height = bigEndian32(bytes + 20);
    const std::uint32_t byte_order = bigEndian32(bytes + 28);
    const std::uint32_t bits_per_pixel = bigEndian32(bytes + 44);
    const std::uint32_t bytes_per_line = bigEndian32(bytes + 48);
    const std::uint32_t masks[3] = {bigEndian32(bytes + 56), bigEndian32(bytes + 60),
                                    bigEndian32(bytes + 64)};
    const std::uint32_t colours = bigEndian32(bytes + 76);
    // Each colour entry takes 12 bytes: a header of 107 bytes and 256 colours put the first pixel
    // at 107 + 3072 = 3179.
    const std::size_t pixels_at = header_size + colours * 12;
    if (bits_per_pixel != 32 || data.size() < pixels_at + std::size_t{bytes_per_line} * height)
        return picture;
    picture.width_px = static_cast<int>(width);
    picture.height_px = static_cast<int>(height);
    picture.rgb.reserve(std::size_t{width} * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Rows are stepped by bytes_per_line, as a row may be padded beyond width * 4.
            const unsigned char* p = bytes + pixels_at + y * bytes_per_line + x * 4;
            const std::uint32_t value =
                byte_order == 0 ? std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                      std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24
                                : bigEndian32(p);
            std::uint32_t rgb = 0;
            for (const std::uint32_t mask : masks) {
                // The masks come in the order red, green, blue, so the result is 0xRRGGBB whatever
                // the server's layout, and bits outside the masks drop out.
                rgb = rgb << 8 | ((value & mask) >> shiftOf(mask) & 0xFF);
            }
            picture.rgb.push_back(rgb);
        }
    }
    return picture;
}

// Undoes the viewer's scaling, assuming a centred picture at the largest whole-number scale. A
// window too small, or a failed capture, leaves every pixel 255.
Framebuffer WindowDriver::screenshot() const {
    const WindowPixels picture = captureWindow(display_, window_);
    Framebuffer frame;
    frame.fill(255);
    // For 1366x768 this is min(2, 1) = 1, with margins of 363 and 144 pixels. scale_ is set before
    // the condition in waitFor runs, so a condition may read scale().
    scale_ = std::min(picture.width_px / Framebuffer::kWidthPx,
                      picture.height_px / Framebuffer::kHeightPx);
    if (scale_ < 1) return frame;
    const int left = (picture.width_px - Framebuffer::kWidthPx * scale_) / 2;
    const int top = (picture.height_px - Framebuffer::kHeightPx * scale_) / 2;
    for (int y = 0; y < Framebuffer::kHeightPx; ++y) {
        for (int x = 0; x < Framebuffer::kWidthPx; ++x) {
            // One sample, the top left pixel, stands for each scale by scale block.
            frame.set(x, y, paletteIndex(picture.at(left + x * scale_, top + y * scale_)));
        }
    }
    return frame;
}

bool WindowDriver::waitFor(const std::function<bool(const Framebuffer&)>& condition,
                           std::chrono::milliseconds timeout) {
    return pollUntil(
        [&] {
            // Kept even when the condition fails, so a test can print the last screen seen after a
            // timeout.
            last_screen_ = screenshot();
            return condition(last_screen_);
        },
        timeout, 30ms);
}

}  // namespace zelk::testing
