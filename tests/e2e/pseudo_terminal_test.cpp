// The program on a pseudo-terminal whose other end the test plays: a terminal that answers
// nothing, answers late or answers absurd sizes, and a standard input that is no terminal at
// all.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/poll_until.h"
#include "viewer_program.h"
#include "x_session.h"

namespace zelk::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The viewer on a pseudo-terminal of 80x30 (with the pixel size given in its window size
// record); the test reads what it draws and types for it.
class PseudoTerminal {
  public:
    explicit PseudoTerminal(const std::string& option, unsigned short width_px = 0,
                            unsigned short height_px = 0) {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 30;
        size.ws_xpixel = width_px;
        size.ws_ypixel = height_px;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            if (chdir(kSourceDir.c_str()) != 0) _exit(126);
            setenv("DISPLAY", "", 1);
            execl(kViewer.c_str(), kViewer.c_str(), option.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~PseudoTerminal() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }

    // Reads until the output holds the text (it is then taken from what was read), or the
    // deadline passes.
    bool readUntil(std::string_view text, std::chrono::milliseconds timeout = 5s) {
        const auto deadline = Clock::now() + timeout;
        while (output_.find(text) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            pollfd readable{master_, POLLIN, 0};
            if (poll(&readable, 1, static_cast<int>(left.count())) <= 0) return false;
            char buffer[65536];
            const ssize_t count = read(master_, buffer, sizeof buffer);
            if (count <= 0) return false;
            output_.append(buffer, static_cast<std::size_t>(count));
        }
        output_.erase(0, output_.find(text) + text.size());
        return true;
    }
    void type(std::string_view bytes) const {
        [[maybe_unused]] const ssize_t written = write(master_, bytes.data(), bytes.size());
    }
    int endWith(int signal_number) {
        kill(pid_, signal_number);
        int status = 0;
        waitpid(pid_, &status, 0);
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    // The same, but a viewer that has not ended within the timeout is killed: -1. What it
    // writes meanwhile is read, so that it never waits on a full terminal.
    int endWithin(int signal_number, std::chrono::milliseconds timeout) {
        kill(pid_, signal_number);
        int status = 0;
        const bool ended = pollUntil(
            [&] {
                drain();
                return waitpid(pid_, &status, WNOHANG) == pid_;
            },
            timeout, 10ms);
        if (!ended) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        ended_ = true;
        drain();
        if (!ended) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    pid_t pid() const { return pid_; }
    int master() const { return master_; }
    // What was read and not yet taken by readUntil.
    const std::string& unread() const { return output_; }

  private:
    // Takes what the viewer wrote, so that it never blocks on a full terminal.
    void drain() {
        pollfd readable{master_, POLLIN, 0};
        char buffer[65536];
        while (poll(&readable, 1, 0) > 0) {
            const ssize_t count = read(master_, buffer, sizeof buffer);
            if (count <= 0) return;
            output_.append(buffer, static_cast<std::size_t>(count));
        }
    }

    pid_t pid_ = -1;
    int master_ = -1;
    bool ended_ = false;
    std::string output_;
};

TEST(PseudoTerminalTest, ATerminalThatAnswersNothingGetsTextCellsWithinASecond) {
    const auto start = Clock::now();
    PseudoTerminal terminal("--terminal");
    ASSERT_TRUE(terminal.readUntil("\x1b[c"));
    // Nothing answers: the title comes as text, and not long after the second's wait.
    ASSERT_TRUE(terminal.readUntil("ZELK MAGAZINE VIEW"));
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, 900ms);
    EXPECT_LT(waited, 3s);
    EXPECT_EQ(terminal.endWith(SIGTERM), 0);
}

TEST(PseudoTerminalTest, AnswersThatComeLateNeverReachTheScreensAsKeys) {
    PseudoTerminal terminal("--terminal=cells");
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
        unsigned short record_width_px;
        unsigned short record_height_px;
        std::string answers;
        std::string_view picture;  // what starts the picture at scale 1
    };
    constexpr std::string_view kSixelAtOne = "\"1;1;640;480";
    constexpr std::string_view kKittyAtOne = "s=640,v=480";
    const std::vector<Case> cases = {
        {"sixel, answers of millions of pixels", "--terminal=sixel", 0, 0,
         "\x1b[4;9999999;9999999t\x1b[6;9999999;9999999t\x1b[?2;0;99999999;99999999S"
         "\x1b[?63;1;2;4c",
         kSixelAtOne},
        {"sixel, answers of no pixels", "--terminal", 0, 0,
         "\x1b[4;0;0t\x1b[6;0;0t\x1b[?2;0;0;0S\x1b[?63;1;2;4c", kSixelAtOne},
        {"kitty, a record of 65535 pixels each way", "--terminal", 65535, 65535,
         "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", kKittyAtOne},
    };
    const termios start = freshSettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PseudoTerminal terminal(c.option, c.record_width_px, c.record_height_px);
        ASSERT_TRUE(terminal.readUntil("\x1b[c"));
        terminal.type(c.answers);
        ASSERT_TRUE(terminal.readUntil(c.picture)) << "no picture at scale 1";
        constexpr long kSmallKb = 100 * 1024;
        EXPECT_LT(peakMemoryKb(terminal.pid()), kSmallKb);
        EXPECT_EQ(terminal.endWithin(SIGTERM, 5s), 0);
        EXPECT_NE(terminal.unread().find("\x1b[?1049l"), std::string::npos)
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
