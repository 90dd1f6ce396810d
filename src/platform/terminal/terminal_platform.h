#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/display/framebuffer.h"
#include "core/input/key_buffer.h"
#include "core/input/terminal_input_decoder.h"
#include "core/ports/platform.h"
#include "core/ports/tick_clock.h"
#include "platform/posix/end_signals.h"
#include "platform/posix/terminal_screen.h"
#include "platform/terminal/terminal_painter.h"
#include "platform/terminal/terminal_probe.h"

namespace zelk {

// The viewer on the terminal it was started from, where there is no desktop (a server, SSH). The
// terminal's modes belong to the person's session, so every way out, a signal's included, puts
// them back as they were.
class TerminalPlatform : public Platform {
  public:
    explicit TerminalPlatform(TerminalMode requested, int input_fd = 0, int output_fd = 1);
    ~TerminalPlatform() override;
    TerminalPlatform(const TerminalPlatform&) = delete;
    TerminalPlatform& operator=(const TerminalPlatform&) = delete;

    void recordStartState() override;
    bool openDisplay() override;
    void showFrame(const Framebuffer& frame, const FrameRegion& changed) override;
    void restoreStartState() override;
    void writeStartScreen(std::string_view text, ColourIndex colour) override;

    KeyPress takeKey() override;
    KeyPress waitForKey() override;

    std::uint64_t clockTicks() override;
    void waitForTickAfter(std::uint64_t tick) override;
    void serveWhileWaiting() override;

    // The mode chosen when the display opened.
    TerminalMode mode() const { return mode_; }

  private:
    using Clock = std::chrono::steady_clock;

    void probe();
    bool takeTerminal();
    void enter();
    void leave();
    void repaintAll();
    TerminalGeometry measure() const;
    // Waits for input or a signal until the deadline (none: as long as it takes) and handles
    // what came.
    void pump(std::optional<Clock::time_point> deadline);
    void readInput();
    void handleSignals();
    void handleInput(std::vector<TerminalInput>& items);
    void send(std::string_view bytes);
    void throwIfEndRequested() const;

    TerminalMode requested_;
    TerminalMode mode_ = TerminalMode::kCells;
    int input_fd_;
    int output_fd_;
    termios start_settings_{};
    bool recorded_ = false;
    bool entered_ = false;
    bool end_requested_ = false;
    bool fits_ = true;
    bool probing_ = false;

    EndSignals signals_{EndSignals::Holds::kTheTerminal};
    TerminalInputDecoder decoder_;
    std::unique_ptr<TerminalProbe> probe_;
    std::unique_ptr<TerminalPainter> painter_;
    TerminalGeometry geometry_;
    KeyBuffer keys_;
    Clock::time_point last_input_ = Clock::now();
    TickClock clock_;
    TerminalScreen report_;
};

}  // namespace zelk
