/*
 * Runs a program inside a private tmux server and reads back what its pane shows. Every action is
 * a tmux command line run through the shell by one helper, and its standard output is the only
 * result. Screens come from a capture with colour sequences, which parsePane turns into parallel
 * lists of text and colours. The waiting methods poll, because the program and tmux work on their
 * own time.
 */
#include "tmux_session.h"

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <sstream>

#include "core/display/colour.h"
#include "shell_command.h"
#include "support/file_bytes.h"
#include "support/poll_until.h"

namespace zelk::testing {

namespace {

using namespace std::chrono_literals;

// ANSI counts red as 1 and blue as 4, the VGA palette the other way round. SGR 31 thus gives 4,
// and the bright 91 gives 4 + 8 = 12, shown as 'C'.
constexpr std::array<int, 8> kPaletteOfAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kDefaultColour = -1;

// The palette index of an RGB value of the VGA palette, -2 for any other.
int paletteOfRgb(int r, int g, int b) {
    constexpr int kLargestChannel = 255;
    // Checked before the narrowing below, which would turn 256 into 0 and match a colour that was
    // not sent.
    for (const int channel : {r, g, b}) {
        if (channel < 0 || channel > kLargestChannel) return -2;
    }
    const Rgb rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                  static_cast<std::uint8_t>(b)};
    for (int index = 0; index < colour::kCount; ++index) {
        if (rgbOf(index) == rgb) return index;
    }
    return -2;
}

// Applies one sequence's numbers from left to right, leaving foreground alone for codes that do
// not concern it, such as bold or a plain background.
void applySgr(const std::vector<int>& numbers, int& foreground) {
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const int n = numbers[i];
        if (n == 0 || n == 39) {
            foreground = kDefaultColour;
        } else if (n >= 30 && n <= 37) {
            foreground = kPaletteOfAnsi[static_cast<std::size_t>(n - 30)];
        } else if (n >= 90 && n <= 97) {
            foreground = kPaletteOfAnsi[static_cast<std::size_t>(n - 90)] + 8;
        } else if ((n == 38 || n == 48) && i + 1 < numbers.size()) {
            const bool ours = n == 38;
            if (numbers[i + 1] == 5 && i + 2 < numbers.size()) {
                const int index = numbers[i + 2];
                if (ours) {
                    foreground = index < 8 ? kPaletteOfAnsi[static_cast<std::size_t>(index)]
                                 : index < 16
                                     ? kPaletteOfAnsi[static_cast<std::size_t>(index - 8)] + 8
                                     : -2;
                }
                // Skips the arguments for backgrounds too: in 48;5;31 the 31 would otherwise be
                // read as a red foreground.
                i += 2;
            } else if (numbers[i + 1] == 2 && i + 4 < numbers.size()) {
                if (ours) foreground = paletteOfRgb(numbers[i + 2], numbers[i + 3], numbers[i + 4]);
                i += 4;
            }
        }
    }
}

}  // namespace

std::string PaneScreen::row(int number) const {
    // A number of 0 wraps to the largest index, so it gives an empty string just as a row past the
    // end does.
    const auto index = static_cast<std::size_t>(number - 1);
    return index < rows.size() ? rows[index] : std::string();
}

bool PaneScreen::contains(const std::string& needle) const {
    for (const std::string& line : rows) {
        if (line.find(needle) != std::string::npos) return true;
    }
    return false;
}

std::string PaneScreen::text() const {
    std::string all;
    for (const std::string& line : rows) all += line + "\n";
    return all;
}

PaneScreen parsePane(const std::string& captured) {
    PaneScreen screen;
    std::istringstream lines(captured);
    std::string line;
    // Kept outside the row loop, so a colour still set at the end of one row carries on into the
    // next.
    int foreground = kDefaultColour;
    while (std::getline(lines, line)) {
        std::string text;
        std::string colours;
        std::size_t i = 0;
        while (i < line.size()) {
            if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
                std::size_t end = i + 2;
                while (end < line.size() && (std::isdigit(static_cast<unsigned char>(line[end])) ||
                                             line[end] == ';' || line[end] == ':')) {
                    ++end;
                }
                if (end < line.size() && line[end] == 'm') {
                    std::vector<int> numbers;
                    std::string field;
                    for (std::size_t k = i + 2; k <= end; ++k) {
                        if (k == end || line[k] == ';' || line[k] == ':') {
                            // An empty field counts as 0, so a bare ESC [ m becomes the single
                            // number 0 and resets the colour.
                            numbers.push_back(field.empty() ? 0 : std::stoi(field));
                            field.clear();
                        } else {
                            field += line[k];
                        }
                    }
                    applySgr(numbers, foreground);
                }
                // Passes over the final byte as well, so sequences that do not end in 'm' leave no
                // trace in the text.
                i = end + 1;
                continue;
            }
            const auto lead = static_cast<unsigned char>(line[i]);
            // The lead byte tells the length of the UTF-8 character: 0xC3 starts two bytes, 0xE2
            // three. Each character adds one colour mark, so colours are indexed by character and
            // text by byte.
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            text += line.substr(i, length);
            if (line[i] == ' ') {
                colours += '.';
            } else if (foreground < 0) {
                // Both the default colour and -2, a colour outside the palette, are shown as '-'.
                colours += '-';
            } else {
                colours += kHexDigits[foreground & 15];
            }
            i += length;
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        while (!colours.empty() && colours.back() == '.') colours.pop_back();
        screen.rows.push_back(text);
        screen.colours.push_back(colours);
    }
    // Only empty rows at the bottom go; those in between stay, so row numbers still match the
    // pane. Both lists shrink together to keep their indexes paired.
    while (!screen.rows.empty() && screen.rows.back().empty()) {
        screen.rows.pop_back();
        screen.colours.pop_back();
    }
    return screen;
}

std::string waitForFile(const std::filesystem::path& path, std::chrono::milliseconds timeout) {
    std::string content;
    pollUntil(
        [&] {
            content = fileBytes(path);
            return !content.empty();
        },
        timeout, 20ms);
    return content;
}

TmuxSession::TmuxSession(const std::string& shell_command, int columns, int rows,
                         const std::map<std::string, std::string>& environment) {
    std::string pattern = "/tmp/zelk-tmux-XXXXXX";
    // mkdtemp writes the name it chose into the string. On failure folder_ stays empty, started_
    // stays false and the destructor has nothing to undo.
    if (mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    {
        // The inner block closes the file before tmux starts and reads it. With the status line
        // off, the pane gets every row asked for, and an escape time of 0 passes Esc on without a
        // delay.
        std::ofstream config(folder_ / "tmux.conf");
        config << "set -g remain-on-exit on\nset -g status off\nset -g escape-time 0\n";
    }
    std::string arguments =
        "new-session -d -s viewer -x " + std::to_string(columns) + " -y " + std::to_string(rows);
    for (const auto& [name, value] : environment) {
        arguments += " -e " + shellQuoted(name + "=" + value);
    }
    arguments += " " + shellQuoted(shell_command);
    tmux(arguments);
    // With no server running the command prints nothing to standard output, so any text means that
    // the session exists.
    started_ = !tmux("list-sessions").empty();
}

TmuxSession::~TmuxSession() {
    if (folder_.empty()) return;
    // The server goes first, since its socket lies in the folder removed next. The error code
    // keeps a failed removal from throwing out of the destructor.
    tmux("kill-server");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::string TmuxSession::tmux(const std::string& arguments) const {
    // The arguments go to the shell as they are, so callers quote whatever is not fixed text.
    return commandOutput("tmux -S " + shellQuoted((folder_ / "socket").string()) + " -f " +
                         shellQuoted((folder_ / "tmux.conf").string()) + " " + arguments +
                         " 2>/dev/null");
}

void TmuxSession::key(const std::string& name) const {
    tmux("send-keys -t viewer " + shellQuoted(name));
}

void TmuxSession::type(const std::string& text) const {
    // With -l tmux does not look up key names: "Enter" is typed as five letters.
    tmux("send-keys -t viewer -l " + shellQuoted(text));
}

void TmuxSession::resize(int columns, int rows) const {
    tmux("resize-window -t viewer -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

PaneScreen TmuxSession::screen() const {
    return parsePane(tmux("capture-pane -p -e -t viewer"));
}

std::string TmuxSession::paneValue(const std::string& format) const {
    std::string value = tmux("display-message -p -t viewer " + shellQuoted(format));
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
}

bool TmuxSession::waitForPaneValue(const std::string& format, const std::string& value,
                                   std::chrono::milliseconds timeout) const {
    return pollUntil([&] { return paneValue(format) == value; }, timeout, 20ms);
}

pid_t TmuxSession::panePid() const {
    const std::string value = paneValue("#{pane_pid}");
    return value.empty() ? -1 : static_cast<pid_t>(std::stol(value));
}

pid_t TmuxSession::childOfPane() const {
    const pid_t shell = panePid();
    if (shell <= 0) return -1;
    long child = 0;
    const bool found = pollUntil(
        [&] {
            // The kernel lists the child process IDs here. Reading a number fails while the list
            // is empty, so the poll goes on until the shell has started something, or gives -1
            // after five seconds.
            std::ifstream children("/proc/" + std::to_string(shell) + "/task/" +
                                   std::to_string(shell) + "/children");
            return static_cast<bool>(children >> child);
        },
        5s, 20ms);
    return found ? static_cast<pid_t>(child) : -1;
}

bool TmuxSession::waitFor(const std::function<bool(const PaneScreen&)>& condition,
                          std::chrono::milliseconds timeout) {
    return pollUntil(
        [&] {
            // Stored before the test, so after a timeout lastScreen() still shows the screen that
            // failed the condition.
            last_ = screen();
            return condition(last_);
        },
        timeout, 20ms);
}

}  // namespace zelk::testing
