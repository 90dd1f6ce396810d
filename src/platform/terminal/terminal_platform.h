#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/framebuffer.h"
#include "core/platform.h"
#include "core/terminal_input_decoder.h"
#include "platform/posix/terminal_screen.h"
#include "platform/terminal/terminal_painter.h"
#include "platform/terminal/terminal_probe.h"
#include "platform/terminal/terminal_signals.h"

namespace zelk {

// The viewer on the terminal it was started from: the screen drawn with sixel, kitty graphics
// or code page 437 text cells on the alternate screen, keys from the terminal's input, the
// same tick clock as the window. Raw input (no echo, no signals from keys, so Ctrl+C is a key),
// the alternate screen and a hidden cursor are the state of the run; every way out puts the
// terminal back as it was. SIGINT, SIGTERM and SIGHUP end the program the normal way
// (EndRequest), SIGTSTP puts the terminal back and stops, SIGCONT takes it again and redraws,
// SIGWINCH redraws at the new size.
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
    void writeStartScreen(std::string_view text, int colour) override;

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
    // What gives the terminal back: its modes reset, the run's screen left.
    std::string leave_bytes_;

    TerminalSignals signals_;
    TerminalInputDecoder decoder_;
    std::unique_ptr<TerminalProbe> probe_;
    std::unique_ptr<TerminalPainter> painter_;
    TerminalGeometry geometry_;
    std::deque<KeyPress> keys_;
    Clock::time_point last_input_ = Clock::now();
    Clock::time_point clock_start_ = Clock::now();
    TerminalScreen report_;
};

}  // namespace zelk
