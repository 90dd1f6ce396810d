#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/files/magazine_folder.h"

namespace zelk {

// The exit status of a command-line mistake (an unknown option, a second operand, a MAGAZINE
// without a catalogue). No error stop ends with it: 2 is no error number of the viewer.
inline constexpr int kUsageExitStatus = 2;

// What one export writes at most unless --max-size says otherwise: far more than any magazine
// makes (the sample's site is 166 KB, an article of 1 MB some 10 MB), far less than an archive
// bomb would.
inline constexpr std::uint64_t kDefaultExportMaxBytes = std::uint64_t{1} << 30;

// Where the viewer shows its screen. With no choice: the window when a display opens, else the
// terminal when standard input and output are one.
enum class DisplayChoice {
    kAny,
    kWindow,
    kTerminal,  // the terminal, drawing the way it answers it can
    kTerminalSixel,
    kTerminalKitty,
    kTerminalCells,
};

// How the window fills a size between whole-number scales of the screen.
enum class WindowScaling {
    kSharp,    // the largest 4:3 area, when a whole number would leave much of the window empty
    kInteger,  // always a whole number of device pixels per pixel, centred on black
};

// What the command line asks for: zelkview [OPTION]... [MAGAZINE].
struct CommandLine {
    DisplayChoice display = DisplayChoice::kAny;
    WindowScaling scaling = WindowScaling::kSharp;
    // Started from the desktop, with no terminal to read a report on: an error stop also shows
    // its report in a message box.
    bool desktop = false;
    bool show_help = false;
    bool show_version = false;
    // Each printed page is appended to this file instead of going to the print service.
    std::optional<std::string> print_to;
    // The magazine is written as a web site into this folder instead of being shown.
    std::optional<std::string> export_to;
    // The most bytes that export writes.
    std::uint64_t export_max_bytes = kDefaultExportMaxBytes;
    // The magazine folder or archive as the host names it, bytes as they stand.
    std::optional<std::string> magazine;
    // Every MAGAZINE named, in order, the first of them above: the export takes several.
    std::vector<std::string> magazines;
    // --search: the exported site gets a search index.
    bool export_search = false;
};

// A mistake on the command line: the line that names it, without the program's name.
struct CommandLineError {
    std::string message;
};

// Reads the arguments after the program's name. Options come before or after the operand;
// "--" ends the options.
std::variant<CommandLine, CommandLineError> parseCommandLine(
    std::span<const std::string_view> arguments);

// A size as --max-size takes it: a byte count, or one followed by K, M or G (1024 bytes, 1024
// K, 1024 M); nothing for anything else, zero, or a size past 2^63.
std::optional<std::uint64_t> parseSize(std::string_view text);

// Why a MAGAZINE named on the command line is none, without the program's name: the path, then
// the host's own words when it names nothing.
std::string magazineRefusal(std::string_view magazine, const MagazineFolder& refused);

// The text of --help: every option, the keys of each screen, the exit statuses and, last, the
// folder the sample magazine is installed in.
std::string usageText(std::string_view sample_folder);
// The text of --version.
std::string versionText();

}  // namespace zelk
