// The program on a pseudo-terminal whose other end the test plays: a terminal that answers
// nothing, answers late or answers absurd sizes, and a standard input that is no terminal at
// all.
#include "support/pseudo_terminal.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "viewer_program.h"
#include "x_session.h"

namespace zelk::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The viewer on a pseudo-terminal of 80x30, started in the source folder with no display.
class ViewerTerminal : public PseudoTerminal {
  public:
    explicit ViewerTerminal(const std::string& option, TerminalPixels record = {})
        : PseudoTerminal({kViewer, option}, {{"DISPLAY", ""}}, kSourceDir, record) {}
};

// Nothing answers the questions: the viewer waits its second for the answers, then draws the
// title as text. How soon after the second it comes is the benchmarks' to say; the read's own
// limit only tells a viewer that waits for ever from one that gave up waiting.
TEST(PseudoTerminalTest, ATerminalThatAnswersNothingGetsTextCellsAfterTheWait) {
    const auto start = Clock::now();
    ViewerTerminal terminal("--terminal");
    ASSERT_TRUE(terminal.readUntil("\x1b[c"));
    ASSERT_TRUE(terminal.readUntil("ZELK MAGAZINE VIEW"));
    EXPECT_GE(Clock::now() - start, 900ms) << "the title came before the wait for answers ended";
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

// The most memory the viewer has held, in kilobytes (VmHWM).
long peakMemoryKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// The settings a pseudo-terminal starts with, as the viewer's found them.
termios freshSettings() {
    int master = -1;
    int slave = -1;
    termios settings{};
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
        tcgetattr(slave, &settings);
        close(slave);
        close(master);
    }
    return settings;
}

bool sameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

// A terminal that answers its size in millions of pixels, or none, or records 65535 pixels
// each way: the sizes count as unknown, so the picture comes at scale 1; the viewer stays
// small, and SIGTERM ends it at once with the terminal put back.
TEST(PseudoTerminalTest, AbsurdSizesGiveAPictureAtScaleOneAndTheViewerStaysSmall) {
    struct Case {
        const char* name;
        const char* option;
        TerminalPixels record;
        std::string answers;
        std::string_view picture;  // what starts the picture at scale 1
    };
    constexpr std::string_view kSixelAtOne = "\"1;1;640;480";
    constexpr std::string_view kKittyAtOne = "s=640,v=480";
    const std::vector<Case> cases = {
        {"sixel, answers of millions of pixels",
         "--terminal=sixel",
         {},
         "\x1b[4;9999999;9999999t\x1b[6;9999999;9999999t\x1b[?2;0;99999999;99999999S"
         "\x1b[?63;1;2;4c",
         kSixelAtOne},
        {"sixel, answers of no pixels",
         "--terminal",
         {},
         "\x1b[4;0;0t\x1b[6;0;0t\x1b[?2;0;0;0S\x1b[?63;1;2;4c",
         kSixelAtOne},
        {"kitty, a record of 65535 pixels each way",
         "--terminal",
         {65535, 65535},
         "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c",
         kKittyAtOne},
    };
    const termios start = freshSettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerTerminal terminal(c.option, c.record);
        ASSERT_TRUE(terminal.readUntil("\x1b[c"));
        terminal.type(c.answers);
        ASSERT_TRUE(terminal.readUntil(c.picture)) << "no picture at scale 1";
        constexpr long kSmallKb = 100 * 1024;
        EXPECT_LT(peakMemoryKb(terminal.pid()), kSmallKb);
        EXPECT_EQ(terminal.endWith(SIGTERM), 0);
        EXPECT_NE(terminal.output().find("\x1b[?1049l"), std::string::npos)
            << "the alternate screen was not left";
        termios after{};
        ASSERT_EQ(tcgetattr(terminal.master(), &after), 0);
        EXPECT_TRUE(sameSettings(after, start)) << "the settings were not put back";
    }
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
