#pragma once

#include <cstdint>
#include <string_view>

#include "core/ports/platform.h"
#include "platform/posix/terminal_screen.h"

namespace zelk {

// The window where none can open: no display is there, or the window host's module (or SDL)
// cannot be loaded. Its display never opens, so the viewer stops with error 5, written where
// the window would write it, on the terminal it was started from; nothing else of it is used.
class NoWindowPlatform : public Platform {
  public:
    NoWindowPlatform() : terminal_(stderr, TerminalScreen::Colouring::kPlain) {}
    ~NoWindowPlatform() override { terminal_.finish(); }
    NoWindowPlatform(const NoWindowPlatform&) = delete;
    NoWindowPlatform& operator=(const NoWindowPlatform&) = delete;

    void recordStartState() override;
    bool openDisplay() override { return false; }
    void showFrame(const Framebuffer& /*frame*/, const FrameRegion& /*changed*/) override {}
    void restoreStartState() override {}
    void writeStartScreen(std::string_view text, ColourIndex colour) override;

    // Without a display no key can come: a wait would never end.
    KeyPress takeKey() override { return KeyPress{}; }
    KeyPress waitForKey() override;
    std::uint64_t clockTicks() override { return 0; }
    void waitForTickAfter(std::uint64_t tick) override;
    void serveWhileWaiting() override {}

  private:
    TerminalScreen terminal_;
};

}  // namespace zelk
