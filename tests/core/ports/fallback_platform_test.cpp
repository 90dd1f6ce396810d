/*
 * Checks that the preferred host stays in use when its display opens, and that another is made in
 * its place only when it does not. Both hosts write to one log, so comparing it checks the order
 * of making, recording and destroying as well as the count.
 */
#include "core/ports/fallback_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/memory_platform.h"

namespace zelk {
namespace {

// A memory platform that tells when it is made and destroyed, in one shared log.
class LoggedPlatform : public MemoryPlatform {
  public:
    LoggedPlatform(std::string name, std::vector<std::string>& log, bool display_fails)
        : name_(std::move(name)), log_(log) {
        log_.push_back("make " + name_);
        if (display_fails) failDisplay();
    }
    ~LoggedPlatform() override { log_.push_back("destroy " + name_); }
    void recordStartState() override {
        log_.push_back("record " + name_);
        MemoryPlatform::recordStartState();
    }

  private:
    std::string name_;
    // A reference: the log must outlive the platform, whose destructor still writes to it.
    std::vector<std::string>& log_;
};

TEST(FallbackPlatformTest, TheOtherHostIsMadeOnlyWhenThePreferredDisplayFails) {
    struct Case {
        const char* name;
        bool window_fails;
        bool has_terminal;
        bool terminal_fails;
        bool opens;
        std::vector<std::string> log;
    };
    const std::vector<Case> cases = {
        {"the window opens", false, true, false, true, {"make window", "record window"}},
        {"the window fails, the terminal opens",
         true,
         true,
         false,
         true,
         {"make window", "record window", "destroy window", "make terminal", "record terminal"}},
        {"no terminal to fall back on",
         true,
         false,
         false,
         false,
         {"make window", "record window"}},
        {"both fail",
         true,
         true,
         true,
         false,
         {"make window", "record window", "destroy window", "make terminal", "record terminal"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        FallbackPlatform::Maker make_terminal;
        // An empty maker stands for having no other host; the failed window is then kept, so its
        // log has no "destroy window".
        if (c.has_terminal) {
            make_terminal = [&log, &c] {
                return std::make_unique<LoggedPlatform>("terminal", log, c.terminal_fails);
            };
        }
        FallbackPlatform platform(std::make_unique<LoggedPlatform>("window", log, c.window_fails),
                                  make_terminal);
        platform.recordStartState();
        EXPECT_EQ(platform.openDisplay(), c.opens);
        // Compared while the platform still lives, since the host in use adds its own destroy line
        // at the end of the scope.
        EXPECT_EQ(log, c.log);
        // Everything after goes to the host in use.
        platform.restoreStartState();
        platform.writeStartScreen("Error 5", 7);
        // Fetched only after openDisplay, which may have replaced the host. The cast holds because
        // both hosts here are LoggedPlatform objects.
        auto& active = static_cast<MemoryPlatform&>(platform.active());
        EXPECT_EQ(active.displayOpen(), false);
        EXPECT_EQ(active.startScreenText(), "Error 5");
    }
}

}  // namespace
}  // namespace zelk
