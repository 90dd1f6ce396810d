/*
 * Signal handlers here do as little as possible: noted signals become bytes in a pipe, which
 * take() later turns into events in the program's own flow, while crash signals restore the
 * terminal on the spot. Handlers receive just a signal number, so all they need sits in globals,
 * one set per process, and two objects must not be installed at once. The crash path needs
 * prepareCrashRestore() first and armCrashRestore(true) after it; until then a crash leaves the
 * terminal alone.
 */
#include "platform/terminal/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/posix/stop_request.h"

namespace zelk {

namespace {

constexpr std::array kNotedSignals = {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH};
constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,  SIGABRT,
                                      SIGQUIT, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ};
constexpr std::size_t kRestoreCapacity = 256;

// What the handlers reach: set up before they are installed, read only while they run.
int g_wake_pipe[2] = {-1, -1};
int g_terminal_fd = -1;
termios g_start_settings{};
char g_restore_bytes[kRestoreCapacity];
std::size_t g_restore_length = 0;
volatile std::sig_atomic_t g_crash_restore_armed = 0;

std::array<struct sigaction, kNotedSignals.size()> g_previous_noted{};
std::array<struct sigaction, kCrashSignals.size()> g_previous_crash{};

// Can run between a failed call and that code's look at errno, so the value is saved and put back
// around the write.
extern "C" void noteSignal(int signal_number) {
    const int saved_errno = errno;
    if (signal_number == SIGINT || signal_number == SIGTERM || signal_number == SIGHUP) {
        requestStop();
    }
    const auto byte = static_cast<unsigned char>(signal_number);
    // A full pipe has enough noted already; the byte may be lost.
    [[maybe_unused]] const ssize_t written = write(g_wake_pipe[1], &byte, 1);
    errno = saved_errno;
}

// Only async-signal-safe calls: write, tcsetattr and raise.
extern "C" void restoreAndCrash(int signal_number) {
    if (g_crash_restore_armed != 0 && g_terminal_fd >= 0) {
        std::size_t done = 0;
        while (done < g_restore_length) {
            const ssize_t written =
                write(g_terminal_fd, g_restore_bytes + done, g_restore_length - done);
            // A failed write gives up the remaining bytes, but the settings below are still put
            // back.
            if (written <= 0) break;
            done += static_cast<std::size_t>(written);
        }
        // TCSANOW does not wait for pending output to drain, which could hang a crashing process.
        tcsetattr(g_terminal_fd, TCSANOW, &g_start_settings);
    }
    // The handler was reset to the default on entry: this ends the process as the signal would.
    raise(signal_number);
}

// Non-blocking matters at both ends: a handler must not hang on a full pipe, and take() reads
// until the pipe is empty. Close-on-exec keeps the pipe out of programs started by exec.
bool makeNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
           fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

}  // namespace

bool TerminalSignals::install() {
    // A second pass would save our own handlers as the previous ones, and uninstall() could then
    // no longer bring back the real ones.
    if (installed_) return true;
    // Cleared before the handlers exist, so a request they make is not wiped out here.
    clearStopRequest();
    if (pipe(g_wake_pipe) != 0) return false;
    if (!makeNonBlocking(g_wake_pipe[0]) || !makeNonBlocking(g_wake_pipe[1])) {
        close(g_wake_pipe[0]);
        close(g_wake_pipe[1]);
        g_wake_pipe[0] = g_wake_pipe[1] = -1;
        return false;
    }
    for (std::size_t i = 0; i < kNotedSignals.size(); ++i) {
        struct sigaction action {};
        action.sa_handler = noteSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(kNotedSignals[i], &action, &g_previous_noted[i]);
    }
    for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
        struct sigaction action {};
        action.sa_handler = restoreAndCrash;
        sigemptyset(&action.sa_mask);
        // SA_NODEFER leaves the signal unblocked inside its handler, so the raise there acts at
        // once.
        action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
        sigaction(kCrashSignals[i], &action, &g_previous_crash[i]);
    }
    installed_ = true;
    return true;
}

void TerminalSignals::uninstall() {
    if (!installed_) return;
    // Order matters: disarm, put the old handlers back, and close the pipe last, since noteSignal
    // writes to it for as long as it is installed.
    g_crash_restore_armed = 0;
    for (std::size_t i = 0; i < kNotedSignals.size(); ++i) {
        sigaction(kNotedSignals[i], &g_previous_noted[i], nullptr);
    }
    for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
        sigaction(kCrashSignals[i], &g_previous_crash[i], nullptr);
    }
    close(g_wake_pipe[0]);
    close(g_wake_pipe[1]);
    g_wake_pipe[0] = g_wake_pipe[1] = -1;
    installed_ = false;
}

void TerminalSignals::prepareCrashRestore(int terminal_fd, const termios& settings,
                                          std::string_view bytes) {
    // Disarmed while the data changes, so a crash midway cannot use a half-written mix. It stays
    // disarmed until the caller arms it again, and bytes beyond the buffer's 256 are cut off.
    g_crash_restore_armed = 0;
    g_terminal_fd = terminal_fd;
    g_start_settings = settings;
    g_restore_length = std::min(bytes.size(), kRestoreCapacity);
    std::memcpy(g_restore_bytes, bytes.data(), g_restore_length);
}

void TerminalSignals::armCrashRestore(bool armed) {
    g_crash_restore_armed = armed ? 1 : 0;
}

int TerminalSignals::wakeFd() const {
    return g_wake_pipe[0];
}

// Drains the pipe until a read finds nothing. Repeats are kept: two SIGWINCH and a SIGINT give
// kResize, kResize, kEnd.
std::vector<TerminalSignals::Event> TerminalSignals::take() {
    std::vector<Event> events;
    if (!installed_) return events;
    std::array<unsigned char, 64> bytes{};
    for (;;) {
        const ssize_t count = read(g_wake_pipe[0], bytes.data(), bytes.size());
        if (count <= 0) break;
        for (ssize_t i = 0; i < count; ++i) {
            switch (bytes[static_cast<std::size_t>(i)]) {
                case SIGTSTP:
                    events.push_back(Event::kStop);
                    break;
                case SIGCONT:
                    events.push_back(Event::kContinue);
                    break;
                case SIGWINCH:
                    events.push_back(Event::kResize);
                    break;
                // SIGINT, SIGTERM and SIGHUP are what remains of the noted signals.
                default:
                    events.push_back(Event::kEnd);
                    break;
            }
        }
    }
    return events;
}

// With noteSignal in place, raising SIGTSTP would just add another byte to the pipe, so the
// default action is set for the raise and our handler returns after it. The SIGCONT that wakes the
// process is noted as well, so a kContinue follows.
void TerminalSignals::stopProcess() {
    struct sigaction stop_default {};
    stop_default.sa_handler = SIG_DFL;
    sigemptyset(&stop_default.sa_mask);
    struct sigaction ours {};
    sigaction(SIGTSTP, &stop_default, &ours);
    raise(SIGTSTP);
    sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace zelk
