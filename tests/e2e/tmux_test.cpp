// The real program in a real terminal (a private tmux server), driven with keys and read back
// from the pane as text and colours, the way a person reading over SSH would see it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/text/cp437.h"
#include "core/text/utf8.h"
#include "shell_command.h"
#include "support/file_bytes.h"
#include "support/poll_until.h"
#include "support/private_cupsd.h"
#include "tmux_session.h"
#include "viewer_program.h"

namespace zelk::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr char kDirectoryPromptColour = 'E';
constexpr char kEntryColour = 'E';
constexpr char kHighlightColour = 'F';
const std::string kQuitLine = "[Q] - QUIT ZELK VIEWER";
// The alternate screen, the cursor shown and the wrap at the right margin, as tmux reports them;
// a terminal not put back shows "1 0 0".
const std::string kScreenModes = "#{alternate_on} #{cursor_flag} #{wrap_flag}";
const std::string kModesAsTheyWere = "0 1 1";
// A shell's status for a process a signal ended: this plus the signal's number.
constexpr int kKilledBySignal = 128;

bool titleAtRest(const PaneScreen& screen) {
    return screen.row(15) == std::string(27, ' ') + "PRESS [ENTER] TO CONTINUE" &&
           screen.row(12) == std::string(30, ' ') + "ZELK MAGAZINE VIEW";
}

bool promptShown(const PaneScreen& screen) {
    return screen.row(12) == std::string(19, ' ') + "ENTER THE PATH TO YOUR ZELK DIRECTORY";
}

int quitLineRow(const PaneScreen& screen) {
    for (int row = 1; row <= 30; ++row) {
        if (screen.row(row) == kQuitLine) return row;
    }
    return 0;
}

// The colour of the first glyph of a row (1 to 30).
char firstColour(const PaneScreen& screen, int row) {
    const auto index = static_cast<std::size_t>(row - 1);
    if (index >= screen.colours.size()) return ' ';
    const std::string& colours = screen.colours[index];
    const std::size_t first = colours.find_first_not_of('.');
    return first == std::string::npos ? ' ' : colours[first];
}

// The first lines of an article as a person reads them: each byte its code page 437 character,
// as UTF-8, the blanks at the end of a line left out (as the pane's text leaves them out).
std::vector<std::string> articleLines(const fs::path& article, int count) {
    std::ifstream in(article, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (static_cast<int>(lines.size()) < count && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string text;
        for (const char byte : line)
            appendUtf8(text, cp437ToUnicode(static_cast<std::uint8_t>(byte)));
        while (!text.empty() && text.back() == ' ') text.pop_back();
        lines.push_back(text);
    }
    return lines;
}

// The viewer in the pane from the top of the project, its exit status written to a file and
// the terminal's settings recorded before and after it, as `stty -a` prints them. The pane
// lives on afterwards, so that what the viewer left on it is read before tmux writes its own
// notice of a dead pane there (which hides the cursor).
std::string viewerCommand(const fs::path& folder, const std::string& options) {
    const std::string status = shellQuoted((folder / "status").string());
    return "ulimit -c 0; cd " + shellQuoted(kSourceDir) + " && stty -a > " +
           shellQuoted((folder / "before").string()) + "; " + kViewer + " " + options +
           "; echo $? > " + status + ".part; stty -a > " +
           shellQuoted((folder / "after").string()) + "; mv " + status + ".part " + status +
           "; exec sleep 600";
}

class TerminalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (commandOutput("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
        std::string pattern = "/tmp/zelk-terminal-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        if (!folder_.empty()) fs::remove_all(folder_, ignored);
    }

    std::string file(const std::string& name) const { return fileBytes(folder_ / name); }

    fs::path folder_;
};

TEST_F(TerminalTest, FromTheTitleToAPrintedPageAndQuitInTextCells) {
    PrivateCupsd printer(kSourceDir);
    if (printer.state() == PrivateCupsd::State::CannotRun) GTEST_SKIP() << printer.problem();
    ASSERT_EQ(printer.state(), PrivateCupsd::State::Running) << printer.problem();
    printer.pointClientsHere();

    TmuxSession session(viewerCommand(folder_, "--terminal"), 80, 30,
                        {{"CUPS_SERVER", printer.server()}, {"COLORTERM", ""}});
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitFor(titleAtRest)) << session.lastScreen().text();
    const PaneScreen title = session.lastScreen();
    EXPECT_EQ(title.colours[11], std::string(30, '.') + "CCCC.CCCCCCCC.CCCC");
    EXPECT_EQ(title.colours[14].substr(27), "DDDDD.DDDDDDD.DD.DDDDDDDD");
    EXPECT_TRUE(session.waitForPaneValue("#{alternate_on} #{cursor_flag}", "1 0"));

    session.key("Enter");
    ASSERT_TRUE(session.waitFor(promptShown)) << session.lastScreen().text();
    EXPECT_EQ(firstColour(session.lastScreen(), 12), kDirectoryPromptColour);
    session.type("examples/magazine/");
    session.key("Enter");
    ASSERT_TRUE(session.waitFor([](const PaneScreen& s) { return quitLineRow(s) > 0; }))
        << session.lastScreen().text();
    EXPECT_EQ(firstColour(session.lastScreen(), 1), kHighlightColour);
    EXPECT_EQ(firstColour(session.lastScreen(), 2), kEntryColour);

    session.key("Down");
    ASSERT_TRUE(
        session.waitFor([](const PaneScreen& s) { return firstColour(s, 2) == kHighlightColour; }));
    EXPECT_EQ(firstColour(session.lastScreen(), 1), kEntryColour);
    EXPECT_EQ(session.lastScreen().row(2).substr(0, 11), "HISTORY.TXT");

    session.key("Enter");
    ASSERT_TRUE(session.waitFor([](const PaneScreen& s) {
        return s.row(1) == "The long life of the plain text file";
    })) << session.lastScreen().text();
    session.key("p");
    const auto jobs = printer.waitForJobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0], firstPagePrinted(fs::path(kSourceDir) / "examples/magazine/HISTORY.TXT"));

    // Page on to the end: the menu comes back with the same entry highlighted.
    bool back_in_menu = false;
    for (int page = 0; page < 20 && !back_in_menu; ++page) {
        const std::string before = session.screen().text();
        session.key("Enter");
        session.waitFor([&before](const PaneScreen& s) { return s.text() != before; }, 3s);
        back_in_menu = quitLineRow(session.lastScreen()) > 0;
    }
    ASSERT_TRUE(back_in_menu) << session.lastScreen().text();
    EXPECT_EQ(firstColour(session.lastScreen(), 2), kHighlightColour);

    session.key("q");
    EXPECT_EQ(waitForFile(folder_ / "status"), "0\n");
    EXPECT_TRUE(session.waitForPaneValue("#{alternate_on} #{cursor_flag}", "0 1"));
    EXPECT_EQ(file("after"), file("before"));
    EXPECT_FALSE(session.screen().contains("ZELK"));
}

// What a copy from the terminal gives of the art corner: its lines as the article holds them,
// the box lines, shades, half blocks and full blocks as their characters.
TEST_F(TerminalTest, TheArtCornerCopiesBackAsTheArticlesOwnCharacters) {
    TmuxSession session(viewerCommand(folder_, "--terminal=cells"), 80, 30, {});
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitFor(titleAtRest)) << session.lastScreen().text();
    session.key("Enter");
    ASSERT_TRUE(session.waitFor(promptShown)) << session.lastScreen().text();
    session.type("examples/magazine/");
    session.key("Enter");
    ASSERT_TRUE(session.waitFor([](const PaneScreen& s) { return quitLineRow(s) > 0; }));
    session.key("Down");
    session.key("Down");
    session.key("Enter");
    constexpr int kPageLines = 24;
    const std::vector<std::string> lines =
        articleLines(fs::path(kSourceDir) / "examples/magazine/BOXART.TXT", kPageLines);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kPageLines));
    ASSERT_TRUE(session.waitFor([&lines](const PaneScreen& s) { return s.row(1) == lines[0]; }))
        << session.lastScreen().text();
    const PaneScreen page = session.lastScreen();
    for (int row = 1; row <= kPageLines; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        EXPECT_EQ(page.row(row), lines[static_cast<std::size_t>(row - 1)]);
    }
    // The page does hold full blocks, the characters a blank with a background would lose.
    EXPECT_TRUE(page.contains("\u2588"));
}

TEST_F(TerminalTest, AnErrorStopReportsOnTheTerminalsOwnScreenInLightGrey) {
    fs::create_directory(folder_ / "mag");
    std::ofstream(folder_ / "mag" / "VIEW.DAT")
        << "1\r\nGONE.TXT    An article lost on the way\r\n";
    TmuxSession session(viewerCommand(folder_, "--terminal=cells"), 80, 30, {});
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitFor(titleAtRest)) << session.lastScreen().text();
    session.key("Enter");
    ASSERT_TRUE(session.waitFor(promptShown)) << session.lastScreen().text();
    session.type((folder_ / "mag").string() + "/");
    session.key("Enter");
    ASSERT_TRUE(session.waitFor([](const PaneScreen& s) { return quitLineRow(s) > 0; }));
    session.key("Enter");

    EXPECT_EQ(waitForFile(folder_ / "status"), "53\n");
    EXPECT_TRUE(session.waitForPaneValue("#{alternate_on} #{cursor_flag}", "0 1"));
    const PaneScreen screen = session.screen();
    int report_row = 0;
    for (int row = 1; row <= 30; ++row) {
        if (screen.row(row).rfind("Error 53 at pgm-ctr: ", 0) == 0) report_row = row;
    }
    ASSERT_GT(report_row, 0) << screen.text();
    EXPECT_EQ(firstColour(screen, report_row), '7');
    EXPECT_EQ(file("after"), file("before"));
}

// Every allocation fails from the moment the article is opened: the reading fails, and so does
// everything the error stop might want. Its report is made without the heap, and so is putting
// the terminal back.
TEST_F(TerminalTest, MemoryRunningOutForGoodIsError14WithTheTerminalPutBack) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the allocation shim cannot be preloaded before the address sanitizer";
#endif
    const fs::path magazine = folder_ / "mag";
    fs::create_directory(magazine);
    std::ofstream(magazine / "VIEW.DAT", std::ios::binary) << "1\r\nOOM.TXT    Memory runs out\r\n";
    std::ofstream(magazine / "OOM.TXT", std::ios::binary) << "Never shown.\r\n";
    TmuxSession session(
        viewerCommand(folder_, "--terminal=cells " + shellQuoted(magazine.string())), 80, 30,
        {{"LD_PRELOAD", ZELK_FAILING_ALLOCATIONS},
         {"ZELK_FAIL_ALLOCATIONS_AFTER_OPENING", "OOM.TXT"}});
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitFor(titleAtRest)) << session.lastScreen().text();
    session.key("Enter");
    ASSERT_TRUE(session.waitFor([](const PaneScreen& s) { return quitLineRow(s) > 0; }))
        << session.lastScreen().text();
    session.key("Enter");

    EXPECT_EQ(waitForFile(folder_ / "status"), "14\n");
    EXPECT_TRUE(session.waitForPaneValue(kScreenModes, kModesAsTheyWere))
        << session.paneValue(kScreenModes);
    EXPECT_TRUE(session.screen().contains("Error 14")) << session.screen().text();
    EXPECT_EQ(file("after"), file("before"));
}

// The bytes a process has read so far, from all its descriptors.
long long bytesRead(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string name;
    long long value = -1;
    while (io >> name >> value) {
        if (name == "rchar:") return value;
    }
    return -1;
}

// At each size below 80x30 the pane shows the whole message, wrapped to its width, naming the
// size there; Enter pressed while it shows does nothing, so the title is still there when the
// pane is large enough again, and only then does Enter go on.
TEST_F(TerminalTest, ATerminalTooSmallSaysSoWholeAndDropsKeysUntilItFits) {
    TmuxSession session(viewerCommand(folder_, "--terminal=cells"), 80, 30, {});
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitFor(titleAtRest)) << session.lastScreen().text();
    const pid_t viewer = session.childOfPane();
    ASSERT_GT(viewer, 0);

    struct Size {
        int columns;
        int rows;
    };
    for (const Size size : {Size{79, 30}, Size{60, 20}, Size{40, 12}, Size{20, 8}}) {
        const std::string there = std::to_string(size.columns) + "x" + std::to_string(size.rows);
        SCOPED_TRACE(there);
        const std::string message = "ZELK Viewer needs 80x30 characters, this terminal has " +
                                    there + ": please make it larger.";
        session.resize(size.columns, size.rows);
        ASSERT_TRUE(session.waitFor([&](const PaneScreen& s) {
            std::string text;
            for (const std::string& row : s.rows) {
                if (row.size() > static_cast<std::size_t>(size.columns)) return false;
                text += (text.empty() ? "" : " ") + row;
            }
            return text == message;
        })) << session.lastScreen().text();

        const long long read_before = bytesRead(viewer);
        session.key("Enter");
        ASSERT_TRUE(pollUntil([&] { return bytesRead(viewer) > read_before; }, 5s, 10ms))
            << "the viewer never read the key";

        session.resize(80, 30);
        ASSERT_TRUE(session.waitFor(titleAtRest)) << session.lastScreen().text();
    }
    session.key("Enter");
    ASSERT_TRUE(session.waitFor(promptShown)) << session.lastScreen().text();
}

// Every signal whose default action ends a process: the end signals make the normal end, the
// others end the viewer by that action (the shell's status 128 + the signal's number), and after
// each the terminal is as it was. Runs a few viewers at a time.
TEST_F(TerminalTest, EndSignalsAndCrashesPutTheTerminalBack) {
    enum class End { kNormal, kBySignal };
    struct Case {
        int signal_number;
        End end;
    };
    std::vector<Case> cases = {
        {SIGTERM, End::kNormal}, {SIGHUP, End::kNormal}, {SIGINT, End::kNormal}};
    for (const int signal_number : {SIGSEGV, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                                    SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMAX}) {
        cases.push_back({signal_number, End::kBySignal});
    }
    constexpr std::size_t kAtOnce = 5;
    for (std::size_t first = 0; first < cases.size(); first += kAtOnce) {
        const std::size_t end = std::min(cases.size(), first + kAtOnce);
        std::vector<std::unique_ptr<TmuxSession>> sessions;
        for (std::size_t i = first; i < end; ++i) {
            const fs::path folder = folder_ / std::to_string(cases[i].signal_number);
            fs::create_directory(folder);
            sessions.push_back(
                std::make_unique<TmuxSession>(viewerCommand(folder, "--terminal=cells"), 80, 30,
                                              std::map<std::string, std::string>{}));
        }
        for (std::size_t i = first; i < end; ++i) {
            const Case& c = cases[i];
            TmuxSession& session = *sessions[i - first];
            SCOPED_TRACE(strsignal(c.signal_number));
            const fs::path folder = folder_ / std::to_string(c.signal_number);
            ASSERT_TRUE(session.started());
            ASSERT_TRUE(session.waitFor(titleAtRest)) << session.lastScreen().text();
            const pid_t viewer = session.childOfPane();
            ASSERT_GT(viewer, 0);
            ASSERT_EQ(kill(viewer, c.signal_number), 0);
            const int status = c.end == End::kNormal ? 0 : kKilledBySignal + c.signal_number;
            EXPECT_EQ(waitForFile(folder / "status"), std::to_string(status) + "\n");
            EXPECT_TRUE(session.waitForPaneValue(kScreenModes, kModesAsTheyWere))
                << session.paneValue(kScreenModes);
            EXPECT_EQ(fileBytes(folder / "after"), fileBytes(folder / "before"));
        }
    }
}

// Under a shell with job control, as a person at a terminal has one: the stop gives the shell
// its terminal back as it was, and `fg` brings the viewer back with its screen drawn anew.
TEST_F(TerminalTest, StopPutsTheTerminalBackAndContinueRedraws) {
    const auto path = [this](const char* name) { return shellQuoted((folder_ / name).string()); };
    const std::string command =
        "set -m; cd " + shellQuoted(kSourceDir) + " && stty -a > " + path("before") + "; " +
        kViewer + " --terminal=cells; echo $? > " + path("stopped") + "; stty -a > " +
        path("during") + "; fg; echo $? > " + path("status.part") + "; stty -a > " + path("after") +
        "; mv " + path("status.part") + " " + path("status");
    TmuxSession session("bash --norc -c " + shellQuoted(command), 80, 30, {});
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitFor(titleAtRest)) << session.lastScreen().text();
    const pid_t viewer = session.childOfPane();
    ASSERT_GT(viewer, 0);

    ASSERT_EQ(kill(viewer, SIGTSTP), 0);
    EXPECT_EQ(waitForFile(folder_ / "stopped"), "148\n");
    EXPECT_NE(waitForFile(folder_ / "during"), "");
    EXPECT_EQ(file("during"), file("before"));

    ASSERT_TRUE(session.waitFor(titleAtRest)) << session.lastScreen().text();
    EXPECT_TRUE(session.waitForPaneValue("#{alternate_on} #{cursor_flag}", "1 0"));
    session.key("Enter");
    ASSERT_TRUE(session.waitFor(promptShown)) << session.lastScreen().text();
    ASSERT_EQ(kill(viewer, SIGTERM), 0);
    EXPECT_EQ(waitForFile(folder_ / "status"), "0\n");
    EXPECT_EQ(file("after"), file("before"));
}

}  // namespace
}  // namespace zelk::testing
