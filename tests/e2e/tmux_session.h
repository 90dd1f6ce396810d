#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zelk::testing {

// A pane of the terminal as `capture-pane -e` gives it back: per row, the text and the colour
// of each cell's glyph.
struct PaneScreen {
    // The text of each row as UTF-8, blanks at its end left out.
    std::vector<std::string> rows;
    // Per row, one character a cell: its foreground as a palette index in hex, '.' for a blank,
    // '-' for the terminal's default colour.
    std::vector<std::string> colours;

    std::string row(int number) const;  // from 1; "" past the end
    bool contains(const std::string& text) const;
    std::string text() const;  // all rows, each ending in '\n'
};

// Reads `capture-pane -p -e` output: SGR colours (the 16, 256-colour and RGB forms) and UTF-8.
PaneScreen parsePane(const std::string& captured);

// A tmux server of its own (its socket in a temporary folder) with one session running a shell
// command in a pane of the given size. The pane stays after the command ends, so what it left
// on the screen can be read.
class TmuxSession {
  public:
    TmuxSession(const std::string& shell_command, int columns, int rows,
                const std::map<std::string, std::string>& environment);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    bool started() const { return started_; }
    const std::filesystem::path& folder() const { return folder_; }

    // Key names as tmux knows them ("Enter", "Down", "q"), one press each.
    void key(const std::string& name) const;
    // Typed as it stands.
    void type(const std::string& text) const;
    void resize(int columns, int rows) const;
    PaneScreen screen() const;
    // A pane format such as "#{alternate_on}".
    std::string paneValue(const std::string& format) const;
    // Waits until the pane format has the value (tmux reads the program's output on its own
    // time, so a value may lag behind the program's end).
    bool waitForPaneValue(const std::string& format, const std::string& value,
                          std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // The process the pane runs (the shell of the command) and its first child.
    pid_t panePid() const;
    pid_t childOfPane() const;

    // Takes screens until the condition holds; the last one is kept.
    bool waitFor(const std::function<bool(const PaneScreen&)>& condition,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
    const PaneScreen& lastScreen() const { return last_; }

  private:
    std::string tmux(const std::string& arguments) const;

    std::filesystem::path folder_;
    bool started_ = false;
    PaneScreen last_;
};

// Waits for a file to appear with something in it; its content, or "" at the deadline.
std::string waitForFile(const std::filesystem::path& path,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace zelk::testing
