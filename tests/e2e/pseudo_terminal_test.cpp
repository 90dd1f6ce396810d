// The program on a pseudo-terminal whose other end the test plays: a terminal that answers
// nothing, or answers late, and a standard input that is no terminal at all.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "viewer_program.h"
#include "x_session.h"

namespace zelk::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The viewer on a pseudo-terminal of 80x30; the test reads what it draws and types for it.
class PseudoTerminal {
  public:
    explicit PseudoTerminal(const std::string& option) {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 30;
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

  private:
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

TEST(PseudoTerminalTest, WithoutATerminalTheTerminalHostReportsError5) {
    ChildProcess viewer({kViewer, "--terminal"}, {{"DISPLAY", ""}}, kSourceDir);
    EXPECT_EQ(viewer.waitForExit(10s), 5);
    EXPECT_EQ(viewer.standardError(),
              "\nError 5 at pgm-ctr: 101\nzelkview: error 5: nowhere to show the screen: standard "
              "input and output are not one terminal\n");
}

}  // namespace
}  // namespace zelk::testing
