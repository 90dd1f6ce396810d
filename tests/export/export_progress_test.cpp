// How far an export has come, on a terminal: one line redrawn in place, a few times a second
// at most, erased at the end; nothing at all where the standard error is no terminal.
#include "export/export_progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "export/site_export.h"
#include "export_fixture.h"
#include "support/program_run.h"
#include "support/pseudo_terminal.h"
#include "support/temp_folder.h"

namespace zelk {
namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::steady_clock::time_point;

// The flush hands buffered bytes to the file before the rewind, so the text returned is the whole
// output from the first byte, escape codes included. The character stays an int so that a byte
// 0xFF is not taken for EOF.
std::string written(std::FILE* stream) {
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) text += static_cast<char>(c);
    return text;
}

TEST(ExportProgress, RedrawsItsLineInPlaceAtMostFourTimesASecond) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    TimePoint now{};
    // The clock is a lambda that reads this test's variable by reference, so adding to it moves
    // time on without any sleeping.
    ExportProgress progress(stream, true, [&now] { return now; });
    progress.show(1, 12, 0);
    now += 100ms;
    progress.show(1, 12, 1);  // too soon: not drawn
    now += 150ms;
    // 250 ms after the first drawing, which is just enough. The skipped call at 100 ms must not
    // restart the interval, or this one would come only 150 ms after it and be dropped.
    progress.show(2, 12, 7);
    now += 249ms;
    progress.show(3, 12, 9);  // too soon
    // At 499 ms the last call was 249 ms after a drawing, so article 3 never appears: finishing
    // erases the line and does not catch up on skipped text.
    progress.finish();
    EXPECT_EQ(written(stream),
              "\rzelkview: article 1 of 12, 0 pages written\x1B[K"
              "\rzelkview: article 2 of 12, 7 pages written\x1B[K"
              "\r\x1B[K");
    std::fclose(stream);
}

TEST(ExportProgress, OnAShelfTheLineNamesTheIssue) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    TimePoint now{};
    ExportProgress progress(stream, true, [&now] { return now; });
    // Naming the issue draws nothing by itself; it only changes the text of the next line shown.
    progress.startIssue(2, 3);
    progress.show(4, 12, 9);
    progress.finish();
    EXPECT_EQ(written(stream),
              "\rzelkview: issue 2 of 3, article 4 of 12, 9 pages written\x1B[K\r\x1B[K");
    std::fclose(stream);
}

TEST(ExportProgress, IsSilentWhereTheStreamIsNoTerminal) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    // No clock is passed here, and with the flag false neither showing nor finishing may write a
    // byte, not even the erase sequence.
    ExportProgress progress(stream, false);
    progress.show(1, 1, 1);
    progress.finish();
    EXPECT_EQ(written(stream), "");
    std::fclose(stream);
}

// The real program: its standard error a pseudo-terminal, then a pipe.
TEST(ExportProgress, TheProgramShowsItOnATerminalOnly) {
    testing::TempFolder scratch;
    std::vector<std::string> lines;
    for (int line = 1; line <= 6000; ++line) lines.push_back("line " + std::to_string(line));
    scratch.writeFile("MAG/VIEW.DAT",
                      testing::catalogue({"LONG.TXT    Long", "SHORT.TXT   Short"}));
    scratch.writeFile("MAG/LONG.TXT", testing::dosText(lines));
    scratch.writeFile("MAG/SHORT.TXT", testing::dosText({"short"}));

    testing::PseudoTerminal terminal(
        {testing::viewerProgram(), "--export", scratch / "on-terminal", scratch / "MAG"},
        testing::headlessEnvironment(), scratch.path());
    EXPECT_EQ(terminal.waitForExit(60s), 0);
    const std::string shown = terminal.output();
    EXPECT_NE(shown.find("\rzelkview: article 1 of 2, "), std::string::npos) << shown;
    const std::string summary = "zelkview: " + (scratch / "on-terminal") + ": 2 articles, ";
    // Redraws have text between the carriage return and the erase code, so these four bytes side
    // by side match only the final erase. The summary must start right behind them, at offset + 4,
    // which proves that the line was gone before it was printed.
    const auto erased = shown.rfind("\r\x1B[K");
    ASSERT_NE(erased, std::string::npos) << shown;
    EXPECT_EQ(shown.find(summary, erased), erased + 4) << shown;

    testing::ProgramRun run;
    run.argv = {testing::viewerProgram(), "--export", scratch / "on-pipe", scratch / "MAG"};
    run.environment = testing::headlessEnvironment();
    const testing::ProgramEnd end = testing::runProgram(run);
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.standard_error, "");
    const std::string piped_summary = "zelkview: " + (scratch / "on-pipe") + ": 2 articles, ";
    // Searching backwards from position 0 can match only there, so this checks that the output
    // starts with the summary.
    EXPECT_EQ(end.standard_output.rfind(piped_summary, 0), 0u) << end.standard_output;
}

}  // namespace
}  // namespace zelk
