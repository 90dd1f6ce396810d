/*
 * Turns the program's arguments into a CommandLine or one CommandLineError, and builds the help,
 * version and refusal texts. One option table serves both the parser and the help text: the parser
 * looks a name up there, settles its value, has it checked and then applied, while the help prints
 * a line from each entry. Parsing stops at the first mistake from left to right. Rules that
 * involve more than one argument wait until the whole line has been read, since options and
 * operands may come in any order.
 */
#include "viewer/command_line.h"

#include <algorithm>
#include <array>

#include "core/files/magazine_files.h"
#include "viewer/error_table.h"

namespace zelk {

namespace {

constexpr std::string_view kProgramName = "zelkview";
// The same two characters as kOptionStart, but compared with the whole argument, while
// kOptionStart is only a prefix.
constexpr std::string_view kEndOfOptions = "--";
constexpr std::string_view kOptionStart = "--";

// kOptional: a value only in the --name=value form.
enum class Argument { kNone, kRequired, kOptional };

// One option of the table: how it is written, whether it takes a value, what it does to the
// command line, and its line in the usage text.
struct Option {
    // Written with its leading dashes, since it is compared with the argument as typed, up to any
    // '='.
    std::string_view name;
    Argument argument;
    // A plain function pointer, which a lambda without captures converts to, so the table can be
    // constexpr.
    void (*apply)(CommandLine& line, std::string_view value);
    // Empty for an option without a value. An optional value brings its own "[=", so the usage
    // text puts no space before it.
    std::string_view value_name;
    std::string_view help;
    // The values the option takes, when not any; what apply gets is one of them.
    bool (*accepts)(std::string_view value) = nullptr;
    // An option of the export alone: without --export it would do nothing, so it is a mistake.
    bool export_only = false;
};

struct TerminalModeName {
    std::string_view name;
    DisplayChoice choice;
};

// The empty name stands for a bare --terminal, for which the parser passes an empty value. Without
// that entry the accepts check would refuse the bare option.
constexpr std::array kTerminalModes = {
    TerminalModeName{"", DisplayChoice::kTerminal},
    TerminalModeName{"sixel", DisplayChoice::kTerminalSixel},
    TerminalModeName{"kitty", DisplayChoice::kTerminalKitty},
    TerminalModeName{"cells", DisplayChoice::kTerminalCells},
};

// The pointer leads into the constant table, so it stays valid for the whole run; null means that
// no mode has this name.
const TerminalModeName* findTerminalMode(std::string_view value) {
    const auto found =
        std::find_if(kTerminalModes.begin(), kTerminalModes.end(),
                     [value](const TerminalModeName& mode) { return mode.name == value; });
    return found == kTerminalModes.end() ? nullptr : &*found;
}

struct ScalingName {
    std::string_view name;
    WindowScaling scaling;
};

// No entry has an empty name here, so "--scale=" is refused as an invalid argument.
constexpr std::array kScalings = {
    ScalingName{"sharp", WindowScaling::kSharp},
    ScalingName{"integer", WindowScaling::kInteger},
};

const ScalingName* findScaling(std::string_view value) {
    const auto found =
        std::find_if(kScalings.begin(), kScalings.end(),
                     [value](const ScalingName& scaling) { return scaling.name == value; });
    return found == kScalings.end() ? nullptr : &*found;
}

struct SizeUnit {
    char suffix;
    unsigned shift;  // the unit is 2^shift bytes
};

// Only capitals count as units: in "1k" the k is left in the text and fails the digit check.
constexpr std::array kSizeUnits = {SizeUnit{'K', 10}, SizeUnit{'M', 20}, SizeUnit{'G', 30}};
constexpr std::uint64_t kLargestSize = std::uint64_t{1} << 63;
static_assert(kDefaultExportMaxBytes == std::uint64_t{1} << 30, "the usage text says 1G");

// The order here is the order of the lines in the usage text. An entry whose apply dereferences a
// lookup needs an accepts that makes the same lookup.
constexpr std::array kOptions = {
    Option{"--help", Argument::kNone,
           [](CommandLine& line, std::string_view) { line.show_help = true; }, "",
           "show this help and exit"},
    Option{"--version", Argument::kNone,
           [](CommandLine& line, std::string_view) { line.show_version = true; }, "",
           "show the name and version and exit"},
    Option{"--print-to", Argument::kRequired,
           [](CommandLine& line, std::string_view value) { line.print_to = std::string(value); },
           "FILE", "append each printed page to FILE instead of printing it"},
    Option{"--export", Argument::kRequired,
           [](CommandLine& line, std::string_view value) { line.export_to = std::string(value); },
           "OUT MAGAZINE...", "write a web site of MAGAZINE, or a shelf, into OUT"},
    Option{"--max-size", Argument::kRequired,
           [](CommandLine& line, std::string_view value) {
               // The dereference relies on accepts having parsed the same text successfully just
               // before.
               line.export_max_bytes = *parseSize(value);
           },
           "SIZE", "stop an export after SIZE bytes (K, M, G; 1G by default)",
           [](std::string_view value) { return parseSize(value).has_value(); }, true},
    Option{"--search", Argument::kNone,
           [](CommandLine& line, std::string_view) { line.export_search = true; }, "",
           "index the export for search with Pagefind ($PAGEFIND)", nullptr, true},
    Option{"--window", Argument::kNone,
           [](CommandLine& line, std::string_view) { line.display = DisplayChoice::kWindow; }, "",
           "show the screen in a window"},
    Option{"--terminal", Argument::kOptional,
           [](CommandLine& line, std::string_view value) {
               line.display = findTerminalMode(value)->choice;
           },
           "[=MODE]", "show the screen in this terminal: sixel, kitty or cells",
           [](std::string_view value) { return findTerminalMode(value) != nullptr; }},
    Option{"--scale", Argument::kRequired,
           [](CommandLine& line, std::string_view value) {
               line.scaling = findScaling(value)->scaling;
           },
           "MODE", "the window's scaling: sharp (the default) or integer",
           [](std::string_view value) { return findScaling(value) != nullptr; }},
    Option{"--desktop", Argument::kNone,
           [](CommandLine& line, std::string_view) { line.desktop = true; }, "",
           "an error stop also shows its report in a message box"},
};

// Only the full name matches; a shortened form such as "--vers" is an unknown option.
const Option* findOption(std::string_view name) {
    const auto found = std::find_if(kOptions.begin(), kOptions.end(),
                                    [name](const Option& option) { return option.name == name; });
    return found == kOptions.end() ? nullptr : &*found;
}

// A lone "-" and an empty argument are too short to be options and so count as operands.
bool isOption(std::string_view argument) {
    return argument.size() > 1 && argument.front() == '-';
}

CommandLineError unknownOption(std::string_view argument) {
    return {"unrecognized option '" + std::string(argument) + "'"};
}

}  // namespace

// Takes off a unit suffix, reads the rest as decimal digits and shifts the count by the unit. "1G"
// gives count 1 and shift 30, so 1073741824. Signs, blanks and fractions fail the digit check.
std::optional<std::uint64_t> parseSize(std::string_view text) {
    if (text.empty()) return std::nullopt;
    unsigned shift = 0;
    const auto unit =
        std::find_if(kSizeUnits.begin(), kSizeUnits.end(),
                     [&text](const SizeUnit& size) { return size.suffix == text.back(); });
    if (unit != kSizeUnits.end()) {
        shift = unit->shift;
        text.remove_suffix(1);
    }
    // A unit alone, such as "K", has nothing left to count.
    if (text.empty()) return std::nullopt;
    std::uint64_t count = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9') return std::nullopt;
        const auto value = static_cast<std::uint64_t>(digit - '0');
        // Tested before the multiplication, so that count * 10 + value can't pass 2^63 and the
        // arithmetic never wraps.
        if (count > (kLargestSize - value) / 10) return std::nullopt;
        count = count * 10 + value;
    }
    // The limit is shifted down instead of the count up, because the shifted count could already
    // have lost its high bits. With G the limit is 2^33, so 8589934592G is exactly 2^63 and
    // passes, and one more is refused.
    if (count == 0 || count > kLargestSize >> shift) return std::nullopt;
    return count << shift;
}

// An option given twice keeps its later value, while operands add up. --help doesn't end the
// reading, so a mistake after it is still reported.
std::variant<CommandLine, CommandLineError> parseCommandLine(
    std::span<const std::string_view> arguments) {
    CommandLine line;
    bool options_ended = false;
    // The first export-only option met, kept so that the message after the loop can name it.
    const Option* export_only = nullptr;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // Must come before the option test, which would look "--" up as a name. Only the first one
        // is dropped; a second is an operand.
        if (!options_ended && argument == kEndOfOptions) {
            options_ended = true;
            continue;
        }
        if (options_ended || !isOption(argument)) {
            line.magazines.emplace_back(argument);
            continue;
        }
        // Options with a single dash, such as "-h", don't exist here.
        if (!argument.starts_with(kOptionStart)) return unknownOption(argument);
        // --name=value or --name value.
        const std::size_t equals = argument.find('=');
        // Without '=' the position is npos and the name is the whole argument. The first '='
        // splits, so "--print-to=a=b" has the value "a=b".
        const std::string_view name = argument.substr(0, equals);
        const Option* option = findOption(name);
        if (option == nullptr) return unknownOption(argument);
        std::string_view value;
        if (option->argument == Argument::kNone) {
            if (equals != std::string_view::npos) {
                return CommandLineError{"option '" + std::string(name) +
                                        "' doesn't allow an argument"};
            }
        } else if (equals != std::string_view::npos) {
            value = argument.substr(equals + 1);
            // An empty value already means that none was given, so "--terminal=" is refused rather
            // than taken for "--terminal".
            if (value.empty() && option->argument == Argument::kOptional) {
                return CommandLineError{"option '" + std::string(name) +
                                        "' needs a value after '='"};
            }
        } else if (option->argument == Argument::kOptional) {
            // The next argument is left alone: in "--terminal sixel" the word sixel becomes a
            // MAGAZINE.
            value = {};
        } else if (i + 1 < arguments.size()) {
            // The next argument is the value whatever it looks like, even "--" or another option's
            // name, and the increment keeps the loop from reading it again.
            value = arguments[++i];
        } else {
            return CommandLineError{"option '" + std::string(name) + "' requires an argument"};
        }
        if (option->accepts != nullptr && !option->accepts(value)) {
            return CommandLineError{"invalid argument '" + std::string(value) + "' for '" +
                                    std::string(name) + "'"};
        }
        option->apply(line, value);
        if (option->export_only && export_only == nullptr) export_only = option;
    }
    // Checked only now because --export may stand after the option that needs it.
    if (export_only != nullptr && !line.export_to)
        return CommandLineError{"option '" + std::string(export_only->name) + "' needs --export"};
    // Only an export takes more than one, wherever --export stands.
    if (line.magazines.size() > 1 && !line.export_to)
        return CommandLineError{"extra operand '" + line.magazines[1] + "'"};
    // Stays unset when no operand was given, which callers can tell from an empty name.
    if (!line.magazines.empty()) line.magazine = line.magazines.front();
    return line;
}

// Both cases that leave the switch get the catalogue message at the end; only a missing path
// quotes the host's words.
std::string magazineRefusal(std::string_view magazine, const MagazineFolder& refused) {
    std::string said = std::string(magazine) + ": ";
    switch (refused.refusal()) {
        case MagazineFolder::Refusal::kMissing:
            return said + refused.hostMessage();
        case MagazineFolder::Refusal::kNotAFolder:
            return said + "neither a folder nor a ZIP archive";
        case MagazineFolder::Refusal::kNoCatalogue:
        case MagazineFolder::Refusal::kNone:
            break;
    }
    return said + "no " + std::string(kCatalogueFileName) + " there";
}

// The option lines come from the table, but the keys and exit statuses are fixed text that has to
// be changed by hand along with the behaviour.
std::string usageText(std::string_view sample_folder) {
    std::string text = "Usage: " + std::string(kProgramName) + " [OPTION]... [MAGAZINE]\n";
    text +=
        "Show a disk magazine: its title, the contents of its catalogue VIEW.DAT, and\n"
        "its articles page by page. MAGAZINE is the folder that holds VIEW.DAT, a ZIP\n"
        "archive of it, or a folder inside such an archive; without it the viewer asks\n"
        "for the folder.\n"
        "\nOptions:\n";
    for (const Option& option : kOptions) {
        std::string form = "  " + std::string(option.name);
        if (!option.value_name.empty()) {
            // Gives "--scale MODE", but "--terminal[=MODE]" without a space.
            if (option.argument != Argument::kOptional) form += " ";
            form += std::string(option.value_name);
        }
        constexpr std::size_t kHelpColumn = 24;
        // Pads to the help column but keeps at least one blank. The --terminal form has 19
        // characters and grows to 24; the --export form has 26 and grows to 27, so its help starts
        // further right.
        form.resize(std::max(kHelpColumn, form.size() + 1), ' ');
        text += form + std::string(option.help) + "\n";
    }
    text +=
        "  --                    end of the options\n"
        "\nKeys:\n"
        "  title                 Enter goes on\n"
        "  magazine directory    type the folder with its trailing /, Enter checks it;\n"
        "                        Backspace or Left erases a character, Esc the line\n"
        "  contents              Up and Down choose, Enter opens the article, Q quits\n"
        "  article               Enter shows the next page (after the last, the\n"
        "                        contents); P prints the page on screen\n"
        "\nExit status:\n"
        "  0        the normal end (Q, the repair screen, closing the window, a signal)\n"
        "  2        a mistake on the command line\n"
        "  other    an error stop: the error number of its report line, as below\n"
        "  with --export: 0 all written; 1 written, but some articles stop the viewer\n"
        "  or lie outside the magazine (each has a page that says so); 3 OUT not\n"
        "  written (not an earlier export, or a failure); 4 stopped at --max-size;\n"
        "  8 a shelf without some issues (each named); 10 --search without Pagefind\n"
        "  (nothing written); 11 written, but Pagefind failed\n"
        "\nError numbers:\n";
    text += errorStatusesForUsage();
    text += "\nThe sample magazine, as a folder (magazine/) and as its archive (ZELK.ZIP):\n";
    text += std::string(sample_folder) + "\n";
    return text;
}

std::string versionText() {
    return std::string(kProgramName) + " " + ZELK_VERSION + "\n";
}

}  // namespace zelk
