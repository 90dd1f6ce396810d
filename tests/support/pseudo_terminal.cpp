/*
 * Starts a program on a new pseudo-terminal and keeps the master end for the test. All reading
 * goes through readSome, which appends to one buffer; readUntil takes text off its front, and
 * waitForExit adds the program's last words to it. Once waitForExit has collected the status it is
 * kept, and the destructor no longer kills or waits for the program.
 */
#include "support/pseudo_terminal.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace zelk::testing {

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned short kColumns = 80;
constexpr unsigned short kRows = 30;

std::chrono::milliseconds leftUntil(Clock::time_point deadline) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
}

}  // namespace

PseudoTerminal::PseudoTerminal(const std::vector<std::string>& argv,
                               const std::map<std::string, std::string>& environment,
                               const std::string& working_folder, TerminalPixels record) {
    std::vector<std::string> arguments = argv;
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    winsize size{};
    size.ws_col = kColumns;
    size.ws_row = kRows;
    size.ws_xpixel = record.width_px;
    size.ws_ypixel = record.height_px;
    // The child gets the other end as its controlling terminal and as all three standard streams;
    // the parent gets the master.
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
        // As with runProgram, 126 stands for a folder that cannot be entered and 127 for a program
        // that cannot be started.
        if (chdir(working_folder.c_str()) != 0) _exit(126);
        for (const auto& [name, value] : environment) {
            if (value.empty()) {
                unsetenv(name.c_str());
            } else {
                setenv(name.c_str(), value.c_str(), 1);
            }
        }
        execv(pointers[0], pointers.data());
        _exit(127);
    }
}

PseudoTerminal::~PseudoTerminal() {
    // Without a status the child has not been waited for, so it is ended and reaped here, leaving
    // no zombie behind.
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
}

bool PseudoTerminal::readSome(std::chrono::milliseconds timeout) {
    pollfd readable{master_, POLLIN, 0};
    // A negative time would make poll wait for ever, so it becomes 0.
    if (poll(&readable, 1, static_cast<int>(std::max<long>(timeout.count(), 0))) <= 0) {
        return false;
    }
    char buffer[65536];
    const ssize_t count = read(master_, buffer, sizeof buffer);
    // Linux reports an error instead of an end of file once the program's side has closed, so both
    // count as the end.
    if (count <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(count));
    return true;
}

bool PseudoTerminal::readUntil(std::string_view text, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // The whole buffer is searched, so text already read is found without waiting, as is text that
    // arrives split over two reads.
    while (output_.find(text) == std::string::npos) {
        const auto left = leftUntil(deadline);
        if (left.count() <= 0 || !readSome(left)) return false;
    }
    // With "abc$ def" in the buffer and "$ " asked for, "def" stays for the next call.
    output_.erase(0, output_.find(text) + text.size());
    return true;
}

void PseudoTerminal::type(std::string_view bytes) const {
    [[maybe_unused]] const ssize_t written = write(master_, bytes.data(), bytes.size());
}

std::optional<int> PseudoTerminal::waitForExit(std::chrono::milliseconds timeout) {
    // A child can be waited for only once, so later calls answer from the kept status.
    if (status_) return status_;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            // What it wrote last is still on its way through the terminal.
            while (readSome(std::chrono::milliseconds(50))) {
            }
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            return status_;
        }
        const auto left = leftUntil(deadline);
        if (left.count() <= 0) return std::nullopt;
        // Waits in slices of at most 20 ms, so the exit is noticed soon. Reading meanwhile keeps a
        // talkative program from blocking on a full terminal.
        readSome(std::min(left, std::chrono::milliseconds(20)));
    }
}

std::optional<int> PseudoTerminal::endWith(int signal_number) {
    kill(pid_, signal_number);
    // Gives nothing if the program outlives the default wait of ten seconds, for instance because
    // it ignores the signal.
    return waitForExit();
}

}  // namespace zelk::testing
