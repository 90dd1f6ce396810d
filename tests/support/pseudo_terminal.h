#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::testing {

// The size in pixels a terminal's window size record gives; 0 for none.
struct TerminalPixels {
    unsigned short width_px = 0;
    unsigned short height_px = 0;
};

// A program on a pseudo-terminal of 80x30 whose other end the test plays: it reads what the
// program writes (on its standard output and error alike) and types for it.
class PseudoTerminal {
  public:
    // The program first; the environment as for ProgramRun (an empty value removes a variable).
    PseudoTerminal(const std::vector<std::string>& argv,
                   const std::map<std::string, std::string>& environment,
                   const std::string& working_folder, TerminalPixels record = {});
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Reads until the output holds the text (what was read up to its end is then taken from
    // the output), or the deadline passes.
    bool readUntil(std::string_view text,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5));
    void type(std::string_view bytes) const;
    // Everything read and not yet taken.
    const std::string& output() const { return output_; }
    // Reads on until the program ends: its exit status (the negated signal when a signal ended
    // it), or nothing at the deadline.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Sends the signal and waits for the end.
    std::optional<int> endWith(int signal_number);
    pid_t pid() const { return pid_; }
    // The test's end of the terminal, for its settings.
    int master() const { return master_; }

  private:
    // Reads what is there within the time; false when nothing more can come.
    bool readSome(std::chrono::milliseconds timeout);

    pid_t pid_ = -1;
    int master_ = -1;
    std::optional<int> status_;
    std::string output_;
};

}  // namespace zelk::testing
