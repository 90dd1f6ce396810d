#pragma once

#include <termios.h>

#include <string_view>
#include <vector>

namespace zelk {

// The signals the terminal host answers. Their handlers only note them in a pipe, which the
// host watches beside the terminal, so a signal wakes a wait and is acted on in the program's
// own flow. A crash signal cannot wait for that: its handler puts the terminal back itself,
// with bytes and settings prepared beforehand, and then takes the signal's default action.
class TerminalSignals {
  public:
    enum class Event { kEnd, kStop, kContinue, kResize };

    TerminalSignals() = default;
    ~TerminalSignals() { uninstall(); }
    TerminalSignals(const TerminalSignals&) = delete;
    TerminalSignals& operator=(const TerminalSignals&) = delete;

    // False when the pipe cannot be made.
    bool install();
    void uninstall();
    bool installed() const { return installed_; }

    // What a crash must do to the terminal: write the bytes and set the settings, while
    // `armed`; false disarms it (the terminal is as it was).
    void prepareCrashRestore(int terminal_fd, const termios& settings, std::string_view bytes);
    void armCrashRestore(bool armed);

    // The descriptor that becomes readable when a signal was noted.
    int wakeFd() const;
    // The signals noted since the last call, in order.
    std::vector<Event> take();

    // Stops the process the way SIGTSTP does by default; returns once it is continued.
    static void stopProcess();

  private:
    bool installed_ = false;
};

}  // namespace zelk
