/*
 * Checks how the words of a command line become either settings or one error message, and what the
 * usage and version texts hold. Most tests walk a table of cases: each passes its words through
 * one helper, checks which alternative of the variant came back, and then compares the fields or
 * the message. The tests split the options by topic: general ones, the display, the window's
 * scaling, the export limit and the mistakes. No test touches a disk or a display.
 */
#include "viewer/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {
namespace {

// Lets a test write the words as a braced list. They are the arguments alone, without the
// program's name, and they are views, so the strings behind them must live through the call.
std::variant<CommandLine, CommandLineError> parse(std::vector<std::string_view> arguments) {
    return parseCommandLine(arguments);
}

TEST(CommandLine, OptionsAndTheOperand) {
    struct Case {
        std::vector<std::string_view> arguments;
        bool help;
        bool version;
        std::optional<std::string> print_to;
        std::optional<std::string> magazine;
    };
    // An option that needs a value takes the next word whatever it looks like: after "--print-to",
    // "--help" is a file name and no help is shown. After "--" the same word is the magazine, and
    // a lone "-" is an operand with or without it.
    const std::vector<Case> cases = {
        {{}, false, false, std::nullopt, std::nullopt},
        {{"--help"}, true, false, std::nullopt, std::nullopt},
        {{"--version"}, false, true, std::nullopt, std::nullopt},
        {{"examples/magazine"}, false, false, std::nullopt, "examples/magazine"},
        {{"--print-to", "out.prn", "ZELK.ZIP"}, false, false, "out.prn", "ZELK.ZIP"},
        {{"ZELK.ZIP", "--print-to=out.prn"}, false, false, "out.prn", "ZELK.ZIP"},
        {{"--print-to", "--help"}, false, false, "--help", std::nullopt},
        {{"--", "--help"}, false, false, std::nullopt, "--help"},
        {{"--", "-"}, false, false, std::nullopt, "-"},
        {{"-"}, false, false, std::nullopt, "-"},
        {{"F\xc3\xbcr/Mag"}, false, false, std::nullopt, "F\xc3\xbcr/Mag"},
    };
    for (const Case& test : cases) {
        // Puts the words of the case into each failure message, since all cases share the same
        // checks.
        SCOPED_TRACE(::testing::PrintToString(test.arguments));
        const auto parsed = parse(test.arguments);
        // The text after << is built only when the check fails. That matters here, because
        // std::get would throw if the variant held a CommandLine.
        ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed))
            << std::get<CommandLineError>(parsed).message;
        const auto& line = std::get<CommandLine>(parsed);
        EXPECT_EQ(line.show_help, test.help);
        EXPECT_EQ(line.show_version, test.version);
        EXPECT_EQ(line.print_to, test.print_to);
        EXPECT_EQ(line.magazine, test.magazine);
    }
}

TEST(CommandLine, TheDisplayIsChosenByWindowOrTerminalWithItsMode) {
    struct Case {
        std::vector<std::string_view> arguments;
        DisplayChoice display;
    };
    // When two display options are given, the later one wins, as the last case shows.
    const std::vector<Case> cases = {
        {{}, DisplayChoice::kAny},
        {{"--window"}, DisplayChoice::kWindow},
        {{"--terminal"}, DisplayChoice::kTerminal},
        {{"--terminal=sixel"}, DisplayChoice::kTerminalSixel},
        {{"--terminal=kitty", "mag/"}, DisplayChoice::kTerminalKitty},
        {{"--terminal=cells"}, DisplayChoice::kTerminalCells},
        // The value comes only after '=': a following word is the magazine.
        {{"--terminal", "cells"}, DisplayChoice::kTerminal},
        {{"--terminal=cells", "--window"}, DisplayChoice::kWindow},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::PrintToString(test.arguments));
        const auto parsed = parse(test.arguments);
        ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed))
            << std::get<CommandLineError>(parsed).message;
        EXPECT_EQ(std::get<CommandLine>(parsed).display, test.display);
    }
    // The table compares only the display, so this makes sure that the word after "--terminal" was
    // kept as the magazine and not dropped.
    EXPECT_EQ(std::get<CommandLine>(parse({"--terminal", "cells"})).magazine, "cells");
}

TEST(CommandLine, TheWindowsScalingAndTheDesktopLaunch) {
    struct Case {
        std::vector<std::string_view> arguments;
        WindowScaling scaling;
        bool desktop;
        std::optional<std::string> magazine;
    };
    // Unlike "--terminal", "--scale" takes its value in either form, after '=' or as the next
    // word. A repeated option is no mistake: the last value counts.
    const std::vector<Case> cases = {
        {{}, WindowScaling::kSharp, false, std::nullopt},
        {{"--scale=integer"}, WindowScaling::kInteger, false, std::nullopt},
        {{"--scale", "integer", "mag/"}, WindowScaling::kInteger, false, "mag/"},
        {{"--scale=integer", "--scale=sharp"}, WindowScaling::kSharp, false, std::nullopt},
        // The desktop entry's form: the file manager's path comes after the option.
        {{"--desktop", "/home/ann/ZELK.ZIP"}, WindowScaling::kSharp, true, "/home/ann/ZELK.ZIP"},
        {{"--desktop"}, WindowScaling::kSharp, true, std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::PrintToString(test.arguments));
        const auto parsed = parse(test.arguments);
        ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed))
            << std::get<CommandLineError>(parsed).message;
        const auto& line = std::get<CommandLine>(parsed);
        EXPECT_EQ(line.scaling, test.scaling);
        EXPECT_EQ(line.desktop, test.desktop);
        EXPECT_EQ(line.magazine, test.magazine);
    }
}

// The most an export writes: a byte count, or one in units of 1024, up to 2^63.
TEST(CommandLine, TheExportsSizeLimit) {
    struct Case {
        std::string_view size;
        // Empty when the size must be refused.
        std::optional<std::uint64_t> bytes;
    };
    // The limit is tested from both sides: 8589934592 is 2^33, and times 2^30 for G that is
    // exactly 2^63, while one more G is too much. The case of twenty nines does not even fit in 64
    // bits, so the digits themselves must be checked for overflow before a unit is applied. Zero,
    // small letters, fractions, signs and spaces are refused too.
    const std::vector<Case> cases = {
        {"1", 1},
        {"4096", 4096},
        {"100K", 100 * 1024},
        {"5M", 5 * 1024 * 1024},
        {"2G", std::uint64_t{2} << 30},
        {"8589934592G", std::uint64_t{1} << 63},
        {"8589934593G", std::nullopt},
        {"9223372036854775808", std::uint64_t{1} << 63},
        {"99999999999999999999", std::nullopt},
        {"0", std::nullopt},
        {"0K", std::nullopt},
        {"", std::nullopt},
        {"K", std::nullopt},
        {"1k", std::nullopt},
        {"1KB", std::nullopt},
        {"1.5G", std::nullopt},
        {"-1", std::nullopt},
        {" 1", std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.size);
        const std::string argument = "--max-size=" + std::string(test.size);
        // The export is asked for in every case, because "--max-size" without it is an error of
        // its own and would hide the answer about the size.
        const auto parsed = parse({argument, "--export", "site", "mag"});
        if (!test.bytes) {
            ASSERT_TRUE(std::holds_alternative<CommandLineError>(parsed));
            // The message quotes the size exactly as typed, so an empty one shows as a pair of
            // quotes with nothing between.
            EXPECT_EQ(std::get<CommandLineError>(parsed).message,
                      "invalid argument '" + std::string(test.size) + "' for '--max-size'");
            // A refused size has no byte count to compare, and reading the empty optional below
            // would be undefined.
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed));
        EXPECT_EQ(std::get<CommandLine>(parsed).export_max_bytes, *test.bytes);
    }
    // Without the option, the limit is the default and not zero or unlimited.
    const auto plain = parse({"--export", "site", "mag"});
    EXPECT_EQ(std::get<CommandLine>(plain).export_max_bytes, kDefaultExportMaxBytes);
}

TEST(CommandLine, MistakesNameWhatIsWrong) {
    struct Case {
        std::vector<std::string_view> arguments;
        std::string message;
    };
    // An empty value after '=' has a message of its own, apart from a value that is not known.
    // With too many operands it is the second that is named, since the first is a valid magazine.
    const std::vector<Case> cases = {
        {{"--frobnicate"}, "unrecognized option '--frobnicate'"},
        {{"-x"}, "unrecognized option '-x'"},
        {{"--help=yes"}, "option '--help' doesn't allow an argument"},
        {{"--print-to"}, "option '--print-to' requires an argument"},
        {{"--terminal=ascii"}, "invalid argument 'ascii' for '--terminal'"},
        {{"--terminal="}, "option '--terminal' needs a value after '='"},
        {{"--window=big"}, "option '--window' doesn't allow an argument"},
        {{"--scale=1.5"}, "invalid argument '1.5' for '--scale'"},
        {{"--scale"}, "option '--scale' requires an argument"},
        {{"--desktop=yes"}, "option '--desktop' doesn't allow an argument"},
        {{"one", "two"}, "extra operand 'two'"},
        {{"--", "one", "two"}, "extra operand 'two'"},
        // Options of the export alone would do nothing without it.
        {{"--search", "mag"}, "option '--search' needs --export"},
        {{"--max-size", "1G", "mag"}, "option '--max-size' needs --export"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::PrintToString(test.arguments));
        const auto parsed = parse(test.arguments);
        // It must stop the test here: std::get on the next line would throw if the words had been
        // accepted.
        ASSERT_TRUE(std::holds_alternative<CommandLineError>(parsed));
        EXPECT_EQ(std::get<CommandLineError>(parsed).message, test.message);
    }
}

TEST(CommandLine, UsageNamesEveryOptionAndTheExitStatuses) {
    const std::string usage = usageText("/usr/share/doc/zelkview/examples/");
    // With 0 as the position, rfind can match only at the very start, so this asks whether the
    // text begins with the line.
    EXPECT_EQ(usage.rfind("Usage: zelkview [OPTION]... [MAGAZINE]\n", 0), 0u);
    for (const char* option :
         {"--help", "--version", "--print-to FILE", "--export OUT MAGAZINE", "--max-size SIZE",
          "--window", "--terminal[=MODE]", "--scale MODE", "--desktop", "--"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
    EXPECT_NE(usage.find("Exit status"), std::string::npos);
    // It is read in an 80-column terminal.
    constexpr std::size_t kTerminalWidth = 80;
    // getline takes the line ends off, so the size is that of the line alone and one of exactly 80
    // bytes still passes.
    std::istringstream lines(usage);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), kTerminalWidth) << line;
    }
    // The last line names where the sample magazine is.
    EXPECT_TRUE(usage.ends_with(":\n/usr/share/doc/zelkview/examples/\n")) << usage;
    // Only the beginning is fixed, so a new version number does not break the test.
    EXPECT_EQ(versionText().rfind("zelkview ", 0), 0u);
}

}  // namespace
}  // namespace zelk
