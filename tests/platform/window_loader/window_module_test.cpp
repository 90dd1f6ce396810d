/*
 * Checks displayMayBeThere() against a table of environments. For each row a DisplayEnvironment
 * replaces the process's display variables, the question is asked while it lives, and its
 * destructor restores them before the next row. The rows about sockets find their files in a
 * temporary folder.
 */
#include "platform/window_loader/window_module.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace zelk {
namespace {

// Only these names are saved and restored, so a variable that a case sets must be listed here or
// it stays set after the test.
constexpr const char* kVariables[] = {"DISPLAY", "SDL_VIDEODRIVER", "WAYLAND_DISPLAY",
                                      "WAYLAND_SOCKET", "XDG_RUNTIME_DIR"};

// Sets the display's variables as given, the others unset, and puts them all back at its end.
class DisplayEnvironment {
  public:
    explicit DisplayEnvironment(const std::map<std::string, std::string>& values) {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            // The value is copied before unsetenv, which may invalidate getenv's pointer. An empty
            // optional marks a variable that was unset, as distinct from one set to "".
            saved_[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
            unsetenv(name);
        }
        for (const auto& [name, value] : values) setenv(name.c_str(), value.c_str(), 1);
    }
    ~DisplayEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    DisplayEnvironment(const DisplayEnvironment&) = delete;
    DisplayEnvironment& operator=(const DisplayEnvironment&) = delete;

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// The module is loaded only where a window may open: what the environment names must be there.
TEST(WindowModule, ADisplayMayBeThereOnlyWhereTheEnvironmentNamesOne) {
    const testing::TempFolder runtime("runtime");
    // Plain empty files serve as sockets, since the cases need only a path that exists. With
    // wayland-0 present, naming "missing" must still give false: the default does not stand in for
    // a named socket.
    runtime.writeFile("wayland-0", "");
    runtime.writeFile("other", "");
    struct Case {
        const char* label;
        std::map<std::string, std::string> environment;
        bool may_be_there;
    };
    const std::vector<Case> cases = {
        {"nothing named", {}, false},
        {"an X server", {{"DISPLAY", ":5"}}, true},
        {"an empty DISPLAY", {{"DISPLAY", ""}}, false},
        {"a video driver named for SDL", {{"SDL_VIDEODRIVER", "x11"}}, true},
        {"Wayland's default socket", {{"XDG_RUNTIME_DIR", runtime.path()}}, true},
        {"a socket named",
         {{"XDG_RUNTIME_DIR", runtime.path()}, {"WAYLAND_DISPLAY", "other"}},
         true},
        {"a socket named that is not there",
         {{"XDG_RUNTIME_DIR", runtime.path()}, {"WAYLAND_DISPLAY", "missing"}},
         false},
        {"a socket by its whole path", {{"WAYLAND_DISPLAY", runtime / "other"}}, true},
        {"a socket named without a runtime folder", {{"WAYLAND_DISPLAY", "wayland-0"}}, false},
        {"a socket handed over", {{"WAYLAND_SOCKET", "3"}}, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        // It needs a name: an unnamed temporary would restore the variables before the check
        // below.
        const DisplayEnvironment environment(test.environment);
        EXPECT_EQ(window_module::displayMayBeThere(), test.may_be_there);
    }
}

}  // namespace
}  // namespace zelk
