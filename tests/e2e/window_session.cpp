/*
 * Starts the viewer under an X server and walks it to the screen a test asks for. Both
 * constructors end in launch, which starts nothing when the server is not up, so open checks for a
 * display before it touches the window. From there open goes window, title, prompt, and stops at
 * the step asked for or the first that fails.
 */
#include "window_session.h"

#include "support/screen_reader.h"

namespace zelk::testing {

WindowSession::WindowSession(const ViewerStart& start)
    : own_server_(std::make_unique<XServer>()), server_(own_server_.get()) {
    launch(start);
}

// The server is borrowed, so it must outlive the session.
WindowSession::WindowSession(const XServer& server, const ViewerStart& start) : server_(&server) {
    launch(start);
}

void WindowSession::launch(const ViewerStart& start) {
    // viewer_ and window_ stay null here, and viewer() and window() dereference them unchecked.
    if (!server_->started()) return;
    std::vector<std::string> argv = {kViewer};
    argv.insert(argv.end(), start.arguments.begin(), start.arguments.end());
    auto environment = viewerEnvironment(*server_);
    // Applied last, so a test's value wins over the default of the same name.
    for (const auto& [name, value] : start.environment) environment[name] = value;
    viewer_ = std::make_unique<ChildProcess>(argv, environment, start.folder);
    window_ = std::make_unique<WindowDriver>(*server_, viewer_->pid());
}

::testing::AssertionResult WindowSession::open(Until until) {
    if (!hasDisplay()) return ::testing::AssertionFailure() << kNoXvfb;
    if (!window_->found()) return ::testing::AssertionFailure() << "the viewer shows no window";
    if (until == Until::kWindow) return ::testing::AssertionSuccess();
    if (!window_->waitFor(titleAtRest)) {
        return ::testing::AssertionFailure() << "the title did not come to rest:\n"
                                             << screenText(window_->lastScreen());
    }
    if (until == Until::kTitle) return ::testing::AssertionSuccess();
    window_->key("Return");
    if (!window_->waitFor(promptShown)) {
        return ::testing::AssertionFailure() << "no directory prompt after Enter:\n"
                                             << screenText(window_->lastScreen());
    }
    return ::testing::AssertionSuccess();
}

}  // namespace zelk::testing
