// The error numbers as the documents list them: from the viewer's one table, so that the README,
// the manual page and --help name exactly the numbers an error stop can end with, and a host's
// own errors map only onto those.
#include "viewer/error_table.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "core/errors/error_meaning.h"
#include "platform/posix/host_errors.h"
#include "platform/zip/zip_errors.h"
#include "support/file_bytes.h"
#include "viewer/command_line.h"

namespace zelk {
namespace {

std::set<int> raisedNumbers() {
    std::set<int> raised;
    for (const ErrorMeaning& meaning : errorMeanings()) {
        if (meaning.raised == Raised::kHere) raised.insert(meaning.error_number);
    }
    return raised;
}

// The lines of a text after the one that starts with `from`, up to the first line that starts
// with `to` (an empty `to`: the first empty line) or the end.
std::string section(const std::string& text, const std::string& from, const std::string& to) {
    std::istringstream lines(text);
    std::string inside;
    bool started = false;
    for (std::string line; std::getline(lines, line);) {
        const bool ends = to.empty() ? line.empty() : line.starts_with(to);
        if (started && ends) break;
        if (started) inside += line + "\n";
        if (line.starts_with(from)) started = true;
    }
    return inside;
}

// Every number a pattern's first group matches, line by line.
std::set<int> numbersOfLines(const std::string& text, const std::regex& line_pattern) {
    std::set<int> numbers;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_match(line, match, line_pattern)) numbers.insert(std::stoi(match[1]));
    }
    return numbers;
}

TEST(ErrorTable, TheReadmesTableIsTheOneTheViewersTableMakes) {
    const std::string readme = testing::fileBytes(std::string(ZELK_SOURCE_DIR) + "/README.md");
    EXPECT_EQ(section(readme, "<!-- The error table", "<!-- End of the error table"),
              errorTableForReadme());
}

TEST(ErrorTable, HelpAndTheManualPageListExactlyTheRaisedNumbers) {
    const std::set<int> raised = raisedNumbers();
    ASSERT_FALSE(raised.empty());
    const std::string help = section(usageText("/samples/"), "Error numbers:", "");
    EXPECT_EQ(numbersOfLines(help, std::regex(R"(  (\d+) +\S.*)")), raised) << help;
    for (const ErrorMeaning& meaning : errorMeanings()) {
        const bool listed = help.find(std::string(meaning.phrase)) != std::string::npos;
        EXPECT_EQ(listed, meaning.raised == Raised::kHere) << meaning.error_number;
    }

    // The page as the build made it from its source, which must hold no list of its own.
    const std::string page =
        testing::fileBytes(std::string(ZELK_BINARY_DIR) + "/packaging/zelkview.1.scd");
    const std::string numbers = section(page, "# ERROR NUMBERS", "# ");
    EXPECT_EQ(numbersOfLines(numbers, std::regex(R"(\*(\d+)\*)")), raised) << numbers;
    EXPECT_NE(numbers.find(errorNumbersForManualPage()), std::string::npos) << numbers;
}

// A host's own failures reach the report through these tables: a number they give that the
// table calls never raised would be left out of every document.
TEST(ErrorTable, EveryNumberTheHostsMapTheirErrorsToIsRaised) {
    const std::set<int> raised = raisedNumbers();
    constexpr int kHighestErrno = 4095;
    for (int host_error = 0; host_error <= kHighestErrno; ++host_error) {
        for (const DirectoryOnTheWay way :
             {DirectoryOnTheWay::kPresent, DirectoryOnTheWay::kMissing}) {
            EXPECT_TRUE(raised.contains(hostErrorNumber(host_error, way))) << host_error;
        }
    }
    constexpr int kHighestZipError = 64;
    for (int zip_error = 0; zip_error <= kHighestZipError; ++zip_error) {
        EXPECT_TRUE(raised.contains(zipErrorNumber(zip_error))) << zip_error;
    }
}

}  // namespace
}  // namespace zelk
