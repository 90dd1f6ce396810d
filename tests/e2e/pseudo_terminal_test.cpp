// The program on a pseudo-terminal whose other end the test plays: a terminal that answers
// nothing, or answers late, and a standard input that is no terminal at all.
#include "support/pseudo_terminal.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "viewer_program.h"
#include "x_session.h"

namespace zelk::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The viewer on a pseudo-terminal of 80x30, started in the source folder with no display.
class ViewerTerminal : public PseudoTerminal {
  public:
    explicit ViewerTerminal(const std::string& option)
        : PseudoTerminal({kViewer, option}, {{"DISPLAY", ""}}, kSourceDir) {}
};

TEST(PseudoTerminalTest, ATerminalThatAnswersNothingGetsTextCellsWithinASecond) {
    const auto start = Clock::now();
    ViewerTerminal terminal("--terminal");
    ASSERT_TRUE(terminal.readUntil("\x1b[c"));
    // Nothing answers: the title comes as text, and not long after the second's wait.
    ASSERT_TRUE(terminal.readUntil("ZELK MAGAZINE VIEW"));
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, 900ms);
    EXPECT_LT(waited, 3s);
    EXPECT_EQ(terminal.endWith(SIGTERM), 0);
}

TEST(PseudoTerminalTest, AnswersThatComeLateNeverReachTheScreensAsKeys) {
    ViewerTerminal terminal("--terminal=cells");
    // Only changed cells are sent, so a word is looked for, not a line with its blanks.
    ASSERT_TRUE(terminal.readUntil("CONTINUE", 10s));
    terminal.type("\r");
    ASSERT_TRUE(terminal.readUntil("DIRECTORY"));
    // Answers to questions asked of another terminal, split as a slow line splits them, in
    // the middle of typing the magazine's folder: only the folder may reach the directory
    // line (an Esc would erase it, any other key change it), or the catalogue is not found.
    terminal.type("examples/");
    terminal.type("\x1b[?63;1;4c\x1b_Gi=31;OK\x1b");
    std::this_thread::sleep_for(100ms);
    terminal.type("\\\x1b[4;480;640t\x1b[6;16;8t");
    terminal.type("magazine/\r");
    ASSERT_TRUE(terminal.readUntil("QUIT"));
    EXPECT_EQ(terminal.endWith(SIGTERM), 0);
}

TEST(PseudoTerminalTest, WithoutATerminalTheTerminalHostReportsError5) {
    ChildProcess viewer({kViewer, "--terminal"}, {{"DISPLAY", ""}}, kSourceDir);
    EXPECT_EQ(viewer.waitForExit(10s), 5);
    EXPECT_EQ(viewer.standardError(),
              "\nError 5 at pgm-ctr: 101\nzelkview: error 5: nowhere to show the screen: standard "
              "input and output are not one terminal\n");
}

}  // namespace
}  // namespace zelk::testing
