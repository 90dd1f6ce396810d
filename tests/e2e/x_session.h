#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/display/framebuffer.h"
#include "support/rgb_picture.h"

namespace zelk::testing {

// A private X server (Xvfb) for one test: it picks a free display number itself, so a test
// never lands on somebody else's server.
class XServer {
  public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool started() const { return pid_ > 0; }
    const std::string& display() const { return display_; }
    // Kills the server at once, as when it crashes under its clients.
    void kill();

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// A program started with its own environment and working folder; standard error goes to a file,
// or to a pipe whose reader has gone.
class ChildProcess {
  public:
    enum class StandardError { kFile, kClosedPipe };

    ChildProcess(const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& env_changes,
                 const std::string& working_dir,
                 StandardError standard_error = StandardError::kFile);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // The exit status, or nullopt when it did not end in time (or ended by a signal: -signal).
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    std::string standardError() const;
    void signal(int signal_number) const;

  private:
    pid_t pid_ = -1;
    std::string stderr_path_;
    std::optional<int> status_;
};

// A window's pixels as 0xRRGGBB, row after row; none when it could not be read.
using WindowPixels = RgbPicture;

// Takes a screenshot of the window (xwd).
WindowPixels captureWindow(const std::string& display, const std::string& window);

// Drives the viewer's window like a person: real key presses through the X server's test
// extension, and screenshots read back into the 640 by 480 colour indices the viewer drew.
class WindowDriver {
  public:
    WindowDriver(const XServer& server, pid_t pid);

    bool found() const { return !window_.empty(); }
    const std::string& window() const { return window_; }
    // Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
    void requestClose() const;
    // What another client can do to the window: kill the connection that made it (as xkill
    // does), or destroy the window itself.
    void killClient() const;
    void destroy() const;
    // Resizes the window, as a person dragging its border does.
    void resize(int width_px, int height_px) const;
    // Key names as xdotool knows them: "Return", "Down", "q", "alt+Return".
    void key(const std::string& name) const;
    void type(const std::string& text) const;
    // The screen as colour indices; pixels of no palette colour read as 255.
    Framebuffer screenshot() const;
    // Takes screenshots until the condition holds; the last one is kept in last_screen.
    bool waitFor(const std::function<bool(const Framebuffer&)>& condition,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
    const Framebuffer& lastScreen() const { return last_screen_; }
    int scale() const { return scale_; }

  private:
    std::string display_;
    std::string window_;
    mutable int scale_ = 0;
    Framebuffer last_screen_;
};

// Asks a window to close, as a window manager's close button does (WM_DELETE_WINDOW).
void requestWindowClose(const std::string& display, const std::string& window);
// A window at the top of the server's tree (there is no window manager to frame it).
struct TopLevelWindow {
    std::string id;
    std::string name;
    bool dialog = false;  // a dialog box, by the type it declares
};
std::vector<TopLevelWindow> topLevelWindows(const std::string& display);

// Runs a shell command with DISPLAY set, returning its standard output.
std::string runCommand(const std::string& display, const std::string& command);

}  // namespace zelk::testing
