#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "support/rgb_picture.h"
#include "support/temp_folder.h"
#include "x_session.h"

namespace zelk::testing {

// A private Wayland compositor (weston) for one test, with no X11 for its clients: a client
// that connects can only be a native Wayland one. The compositor's screenshots are exact.
//
// kDesktop runs weston in a window of a private X server, which lends it a seat (keyboard and
// pointer) to type on; its kiosk shell shows the client full screen on an output of the given
// size in the desktop's units, at the desktop's scale. kHeadless has no seat at all, as a
// compositor without input devices.
class WestonSession {
  public:
    enum class Kind { kDesktop, kHeadless };

    WestonSession(Kind kind, int width, int height, int scale);
    ~WestonSession();
    WestonSession(const WestonSession&) = delete;
    WestonSession& operator=(const WestonSession&) = delete;

    // Empty when the compositor runs; else why it does not.
    const std::string& problem() const { return problem_; }

    // A viewer's environment: this compositor, no X display, and a pointer that shows nothing,
    // so that a screenshot holds only what the client drew.
    std::map<std::string, std::string> clientEnvironment() const;
    // The whole output as the compositor shows it.
    std::optional<RgbPicture> screenshot() const;
    // A key press, as xdotool names keys, to the client that has the keyboard.
    void key(const std::string& name) const;

  private:
    std::unique_ptr<XServer> x_server_;
    TempFolder folder_{"weston"};
    std::string socket_;
    std::string compositor_window_;
    std::unique_ptr<ChildProcess> weston_;
    std::string problem_;
};

}  // namespace zelk::testing
