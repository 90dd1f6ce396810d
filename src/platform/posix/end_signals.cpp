#include "platform/posix/end_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/posix/stop_request.h"

namespace zelk {
namespace {

constexpr std::array kEndSignals = {SIGINT, SIGTERM, SIGHUP};
// The two a library may answer itself (see lendToLibrary).
constexpr std::array kLibraryEndSignals = {SIGINT, SIGTERM};
// Noted where the host holds the terminal: it gives the terminal back for a stop, takes it again
// on continuing and redraws at a new size.
constexpr std::array kTerminalEvents = {SIGTSTP, SIGCONT, SIGWINCH};
// Signals whose default action ends the process with a core dump: a fault of the program's own,
// or a request for the dump. Handled whatever was there before, since what handles a fault
// (a sanitizer's report) would leave the terminal as it is.
constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,  SIGABRT,
                                      SIGQUIT, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ};
// The other signals whose default action ends the process, the real-time ones too. They are for
// a program's own use (timers, I/O readiness, its own messages, a failing power supply) and the
// viewer uses none, so one that comes ends the viewer by that action, as it ends any program that
// does not use it, and the exit status names the signal where the normal end would say 0, as if
// the reader had quit. The handler puts the terminal back first, which holds even while the
// program's own flow is blocked. One ignored or handled already (SIGPIPE, which the program
// ignores; a profiler's SIGPROF) ends nothing, or is another's business: it is left as it is.
constexpr std::array kOtherEndingSignals = {SIGUSR1, SIGUSR2, SIGALRM,   SIGVTALRM, SIGPROF,
                                            SIGIO,   SIGPWR,  SIGSTKFLT, SIGPIPE};
constexpr std::size_t kRestoreCapacity = 256;
constexpr std::size_t kSignalCount = NSIG;

// What the handlers reach: set up before they are installed, only read while they run.
volatile std::sig_atomic_t g_end_noted = 0;
volatile std::sig_atomic_t g_wake_fd = -1;
// Set while a library answers SIGINT and SIGTERM itself.
volatile std::sig_atomic_t g_hang_up_as_terminate = 0;
int g_output_fd = -1;
int g_terminal_fd = -1;
termios g_start_settings{};
char g_restore_bytes[kRestoreCapacity];
std::size_t g_restore_length = 0;
volatile std::sig_atomic_t g_restore_armed = 0;

std::array<struct sigaction, kSignalCount> g_previous{};
std::array<bool, kSignalCount> g_replaced{};

bool isEndSignal(int signal_number) {
    return signal_number == SIGINT || signal_number == SIGTERM || signal_number == SIGHUP;
}

extern "C" void noteSignal(int signal_number) {
    const int saved_errno = errno;
    if (isEndSignal(signal_number)) {
        g_end_noted = 1;
        requestStop();
    }
    const int wake_fd = g_wake_fd;
    if (wake_fd >= 0) {
        const auto byte = static_cast<unsigned char>(signal_number);
        // A full pipe is readable already, which is all a wake-up needs; the byte may be lost.
        [[maybe_unused]] const ssize_t written = write(wake_fd, &byte, 1);
    }
    if (signal_number == SIGHUP && g_hang_up_as_terminate != 0) raise(SIGTERM);
    errno = saved_errno;
}

enum class WhenFull { kGiveUp, kWait };

// Only async-signal-safe calls, as a handler runs it too.
void writeRestoreBytes(WhenFull when_full) {
    std::size_t done = 0;
    while (done < g_restore_length) {
        const ssize_t written = write(g_output_fd, g_restore_bytes + done, g_restore_length - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR && when_full == WhenFull::kWait) {
            continue;
        } else if (written < 0 && errno == EAGAIN && when_full == WhenFull::kWait) {
            pollfd output{g_output_fd, POLLOUT, 0};
            poll(&output, 1, -1);
        } else {
            return;
        }
    }
}

// Only async-signal-safe calls: write, tcsetattr and raise. A handler never waits for a terminal
// that takes no output, since nothing else could end the process then.
extern "C" void restoreAndTakeDefault(int signal_number) {
    if (g_restore_armed != 0 && g_terminal_fd >= 0) {
        writeRestoreBytes(WhenFull::kGiveUp);
        tcsetattr(g_terminal_fd, TCSANOW, &g_start_settings);
    }
    // The handler was reset to the default on entry: this ends the process as the signal would.
    raise(signal_number);
}

struct sigaction noteAction() {
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return action;
}

struct sigaction restoreAction() {
    struct sigaction action {};
    action.sa_handler = restoreAndTakeDefault;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    return action;
}

void replace(int signal_number, const struct sigaction& action) {
    const auto index = static_cast<std::size_t>(signal_number);
    if (g_replaced[index]) {
        sigaction(signal_number, &action, nullptr);
        return;
    }
    g_replaced[index] = sigaction(signal_number, &action, &g_previous[index]) == 0;
}

void replaceWhereDefault(int signal_number, const struct sigaction& action) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
    replace(signal_number, action);
}

void setDefault(int signal_number) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

}  // namespace

bool EndSignals::install() {
    if (installed_) return true;
    // A signal noted for an earlier host in this process has been answered already.
    g_end_noted = 0;
    clearStopRequest();
    g_hang_up_as_terminate = 0;
    std::array<int, 2> ends{-1, -1};
    const bool piped = pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) == 0;
    g_wake_fd = piped ? ends[1] : -1;
    wake_read_fd_ = piped ? ends[0] : -1;

    const struct sigaction note = noteAction();
    for (const int signal_number : kEndSignals) replace(signal_number, note);
    if (holds_ == Holds::kTheTerminal) {
        for (const int signal_number : kTerminalEvents) replace(signal_number, note);
        const struct sigaction restore = restoreAction();
        for (const int signal_number : kCrashSignals) replace(signal_number, restore);
        for (const int signal_number : kOtherEndingSignals) {
            replaceWhereDefault(signal_number, restore);
        }
        for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
            replaceWhereDefault(signal_number, restore);
        }
    }
    installed_ = true;
    return piped;
}

void EndSignals::uninstall() {
    if (!installed_) return;
    g_restore_armed = 0;
    g_hang_up_as_terminate = 0;
    for (std::size_t index = 0; index < kSignalCount; ++index) {
        if (!g_replaced[index]) continue;
        sigaction(static_cast<int>(index), &g_previous[index], nullptr);
        g_replaced[index] = false;
    }
    const int write_fd = g_wake_fd;
    g_wake_fd = -1;
    if (write_fd >= 0) close(write_fd);
    if (wake_read_fd_ >= 0) close(wake_read_fd_);
    wake_read_fd_ = -1;
    installed_ = false;
}

int EndSignals::wakeFd() const {
    return wake_read_fd_;
}

bool EndSignals::endNoted() const {
    return g_end_noted != 0;
}

std::vector<EndSignals::Event> EndSignals::take() {
    std::vector<Event> events;
    if (wake_read_fd_ < 0) return events;
    std::array<unsigned char, 64> bytes{};
    for (;;) {
        const ssize_t count = read(wake_read_fd_, bytes.data(), bytes.size());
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
                default:
                    events.push_back(Event::kEnd);
                    break;
            }
        }
    }
    return events;
}

// Every signal is held back while the copy is made, so that no handler reads it half made and
// the restore stays armed throughout.
void EndSignals::prepareRestore(int output_fd, int terminal_fd, const termios& settings,
                                std::string_view bytes) {
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    g_output_fd = output_fd;
    g_terminal_fd = terminal_fd;
    g_start_settings = settings;
    g_restore_length = std::min(bytes.size(), kRestoreCapacity);
    std::memcpy(g_restore_bytes, bytes.data(), g_restore_length);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void EndSignals::armRestore(bool armed) {
    g_restore_armed = armed ? 1 : 0;
}

// Disarmed only once done: a signal that comes meanwhile puts the terminal back once more, which
// does no harm.
void EndSignals::putTerminalBack() {
    if (g_terminal_fd >= 0) {
        writeRestoreBytes(WhenFull::kWait);
        tcsetattr(g_terminal_fd, TCSAFLUSH, &g_start_settings);
    }
    g_restore_armed = 0;
}

void EndSignals::stopProcess() {
    struct sigaction stop_default {};
    stop_default.sa_handler = SIG_DFL;
    sigemptyset(&stop_default.sa_mask);
    struct sigaction ours {};
    sigaction(SIGTSTP, &stop_default, &ours);
    raise(SIGTSTP);
    sigaction(SIGTSTP, &ours, nullptr);
}

void EndSignals::lendToLibrary() {
    for (const int signal_number : kLibraryEndSignals) setDefault(signal_number);
}

bool EndSignals::libraryTookThem() const {
    struct sigaction terminate_action {};
    sigaction(SIGTERM, nullptr, &terminate_action);
    return terminate_action.sa_handler != SIG_DFL;
}

void EndSignals::passHangUpToLibrary() {
    g_hang_up_as_terminate = 1;
}

void EndSignals::takeBack() {
    const struct sigaction note = noteAction();
    for (const int signal_number : kLibraryEndSignals) sigaction(signal_number, &note, nullptr);
    g_hang_up_as_terminate = 0;
}

EndSignals::Held::Held() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal_number : kEndSignals) sigaddset(&held, signal_number);
    pthread_sigmask(SIG_BLOCK, &held, &before_);
}

EndSignals::Held::~Held() {
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace zelk
