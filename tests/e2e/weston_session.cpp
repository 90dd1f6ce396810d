/*
 * Runs a private Weston compositor for a test, either in a window on its own X server or headless,
 * and gives out the environment that points a client at it. The constructor does the setup in
 * order: runtime folder and cursor theme, X server if wanted, compositor, its socket, then its
 * window. Each step that fails leaves a text in problem_ and returns early, so a caller checks
 * that before starting a client. Pictures come from a separate screenshot client on the same
 * socket, while keys go in from outside through the X server.
 */
#include "weston_session.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/poll_until.h"

namespace zelk::testing {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kCompositorWindowName = "Weston Compositor - screen0";
// Names both the theme's folder under icons and the client's XCURSOR_THEME, so the two must stay
// the same.
constexpr const char* kCursorTheme = "zelk-invisible";

// An Xcursor file of one image, a single transparent pixel: the pointer's arrow in the cursor
// theme the client is pointed at, so that the compositor draws no arrow over the picture.
void writeInvisibleCursor(const fs::path& file) {
    constexpr std::uint32_t kImageType = 0xFFFD0002u;
    constexpr std::uint32_t kNominalSize = 24;
    constexpr std::uint32_t kFileHeaderBytes = 16;
    constexpr std::uint32_t kTocEntryBytes = 12;
    constexpr std::uint32_t kImageHeaderBytes = 36;
    // Four words of file header (16 bytes), three of contents entry (12), nine of image header
    // (36) and one pixel: 17 words, 68 bytes. The entry's last word is the image's offset, 16 + 12
    // = 28, so a word added before the image must be counted there.
    const std::vector<std::uint32_t> words = {
        0x72756358u,  // "Xcur"
        kFileHeaderBytes,
        0x10000u,
        1,
        kImageType,
        kNominalSize,
        kFileHeaderBytes + kTocEntryBytes,
        kImageHeaderBytes,
        kImageType,
        kNominalSize,
        1,
        1,
        1,
        0,
        0,
        0,  // width, height, hot spot x and y, delay
        0,  // the pixel: no colour, fully transparent
    };
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    for (const std::uint32_t word : words) {
        // Low byte first whatever the host's byte order: 0x10000 is written as 00 00 01 00.
        const std::array<char, 4> bytes = {static_cast<char>(word), static_cast<char>(word >> 8),
                                           static_cast<char>(word >> 16),
                                           static_cast<char>(word >> 24)};
        out.write(bytes.data(), bytes.size());
    }
}

}  // namespace

WestonSession::WestonSession(Kind kind, int width, int height, int scale) {
    const fs::path runtime = fs::path(folder_.path()) / "runtime";
    fs::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    socket_ = "zelk-weston";
    writeInvisibleCursor(fs::path(folder_.path()) / "icons" / kCursorTheme / "cursors" /
                         "left_ptr");
    std::vector<std::string> argv = {"/usr/bin/weston",
                                     "--no-config",
                                     "--idle-time=0",
                                     "--socket=" + socket_,
                                     "--debug",
                                     "--width=" + std::to_string(width),
                                     "--height=" + std::to_string(height),
                                     "--scale=" + std::to_string(scale),
                                     "--use-pixman"};
    // An empty DISPLAY and WAYLAND_DISPLAY hide the desktop the tests run on; the windowed kind
    // then sets DISPLAY to the private server.
    std::map<std::string, std::string> environment = {
        {"XDG_RUNTIME_DIR", runtime.string()}, {"WAYLAND_DISPLAY", ""}, {"DISPLAY", ""}};
    if (kind == Kind::kDesktop) {
        x_server_ = std::make_unique<XServer>();
        if (!x_server_->started()) {
            problem_ = "Xvfb could not be started";
            return;
        }
        // Inserted at begin() + 1 because argv[0] has to stay the program's path.
        argv.insert(argv.begin() + 1, {"--backend=x11-backend.so", "--shell=kiosk-shell.so"});
        environment["DISPLAY"] = x_server_->display();
    } else {
        argv.insert(argv.begin() + 1, "--backend=headless-backend.so");
    }
    if (!fs::exists(argv[0])) {
        problem_ = "weston is not installed";
        return;
    }
    weston_ = std::make_unique<ChildProcess>(argv, environment, folder_.path());
    // One deadline for both waits: a socket that takes 3 s leaves about 7 s for the window.
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    // A compositor that exits early ends the wait at once; the socket is then looked for again to
    // tell the two outcomes apart.
    pollUntil([&] { return fs::exists(runtime / socket_) || !weston_->running(); }, 10s, 20ms);
    if (!fs::exists(runtime / socket_)) {
        problem_ = "weston did not start: " + weston_->standardError();
        return;
    }
    if (kind == Kind::kDesktop) {
        // Within the same ten seconds as the socket.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            give_up - std::chrono::steady_clock::now());
        pollUntil(
            [&] {
                for (const TopLevelWindow& window : topLevelWindows(x_server_->display())) {
                    if (window.name == kCompositorWindowName) compositor_window_ = window.id;
                }
                return !compositor_window_.empty();
            },
            left, 20ms);
        if (compositor_window_.empty()) {
            problem_ = "weston shows no window";
            return;
        }
        // The keys sent later name no window and go to the one with the focus, so it is given
        // here, and --sync waits until it has arrived.
        runCommand(x_server_->display(), "xdotool windowfocus --sync " + compositor_window_);
    }
}

WestonSession::~WestonSession() {
    // weston_ is null when the constructor gave up before starting it. This runs before the
    // members are destroyed, so the X server is still there while the compositor shuts down.
    if (weston_ && weston_->running()) {
        weston_->signal(SIGTERM);
        weston_->waitForExit(5s);
    }
}

std::map<std::string, std::string> WestonSession::clientEnvironment() const {
    return {{"XDG_RUNTIME_DIR", folder_.path() + "/runtime"},
            {"WAYLAND_DISPLAY", socket_},
            {"DISPLAY", ""},
            {"SDL_VIDEODRIVER", ""},
            {"XCURSOR_PATH", folder_.path() + "/icons"},
            {"XCURSOR_THEME", kCursorTheme},
            // Mesa's OpenGL, libdecor and SDL's Wayland code, built without frame pointers,
            // leave allocations at the end whose stacks stop in them, one frame deep, so no
            // suppression can name them. The viewer's own code is leak-checked in the X11
            // window tests and everywhere else.
            {"LSAN_OPTIONS", "detect_leaks=0"}};
}

std::optional<RgbPicture> WestonSession::screenshot() const {
    const fs::path shots = fs::path(folder_.path()) / "shots";
    // The folder is emptied each time, so the first entry found below can only be the new picture.
    fs::remove_all(shots);
    fs::create_directories(shots);
    ChildProcess shooter({"/usr/bin/weston-screenshooter"}, clientEnvironment(), shots.string());
    if (shooter.waitForExit(10s) != 0) return std::nullopt;
    for (const auto& entry : fs::directory_iterator(shots)) {
        std::string error;
        return readRgbPng(entry.path(), error);
    }
    return std::nullopt;
}

void WestonSession::key(const std::string& name) const {
    // Does nothing for the headless kind, which has no X server to send keys through.
    if (x_server_) runCommand(x_server_->display(), "xdotool key --delay 30 " + name);
}

}  // namespace zelk::testing
