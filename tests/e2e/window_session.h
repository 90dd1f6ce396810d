#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "viewer_screens.h"
#include "x_session.h"

namespace zelk::testing {

inline constexpr const char* kNoXvfb = "Xvfb could not be started";

// How a window test starts the viewer.
struct ViewerStart {
    std::vector<std::string> arguments = {};  // after the program's name
    std::string folder = kSourceDir;          // where it starts
    // Set on top of the window tests' own (viewerEnvironment).
    std::map<std::string, std::string> environment = {};
};

// The real viewer in a window of a private X server, opened the way a person meets it: the
// program started and its window found, then the title at rest, then Enter and the directory
// prompt. Every window test starts this way; what comes after is the test's own.
class WindowSession {
  public:
    // How far the opening goes.
    enum class Until { kWindow, kTitle, kPrompt };

    // On a private X server of its own. Nothing starts when Xvfb cannot: the test skips.
    explicit WindowSession(const ViewerStart& start = {});
    // On a server the test keeps: a fixture's, or one the test kills.
    WindowSession(const XServer& server, const ViewerStart& start = {});

    bool hasDisplay() const { return server_->started(); }
    // Opens the window as far as asked. A failure names the step that did not come and shows
    // the screen as it was.
    ::testing::AssertionResult open(Until until);

    const XServer& server() const { return *server_; }
    ChildProcess& viewer() { return *viewer_; }
    WindowDriver& window() { return *window_; }

  private:
    void launch(const ViewerStart& start);

    std::unique_ptr<XServer> own_server_;
    const XServer* server_ = nullptr;
    std::unique_ptr<ChildProcess> viewer_;
    std::unique_ptr<WindowDriver> window_;
};

}  // namespace zelk::testing
