#include "platform/posix/end_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace zelk {
namespace {

using Event = EndSignals::Event;

bool readable(int fd) {
    pollfd watched{fd, POLLIN, 0};
    return poll(&watched, 1, 0) == 1;
}

volatile std::sig_atomic_t g_taken_by_other = 0;
extern "C" void countTaken(int /*signal_number*/) {
    g_taken_by_other = g_taken_by_other + 1;
}

// Puts the handler a test replaced back as it found it.
class HandlerKept {
  public:
    explicit HandlerKept(int signal_number) : signal_number_(signal_number) {
        sigaction(signal_number_, nullptr, &before_);
    }
    ~HandlerKept() { sigaction(signal_number_, &before_, nullptr); }
    HandlerKept(const HandlerKept&) = delete;
    HandlerKept& operator=(const HandlerKept&) = delete;

  private:
    int signal_number_;
    struct sigaction before_ {};
};

void handleBy(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

TEST(EndSignals, WhereTheTerminalIsHeldItsSignalsAreNotedInOrderAndWakeAWait) {
    EndSignals signals(EndSignals::Holds::kTheTerminal);
    ASSERT_TRUE(signals.install());
    EXPECT_FALSE(readable(signals.wakeFd()));
    EXPECT_TRUE(signals.take().empty());

    for (const int signal_number : {SIGWINCH, SIGTSTP, SIGCONT}) std::raise(signal_number);
    EXPECT_TRUE(readable(signals.wakeFd()));
    EXPECT_FALSE(signals.endNoted()) << "a stop, continue or resize ends nothing";
    for (const int signal_number : {SIGHUP, SIGINT, SIGTERM}) std::raise(signal_number);
    EXPECT_TRUE(signals.endNoted());
    EXPECT_EQ(signals.take(), (std::vector<Event>{Event::kResize, Event::kStop, Event::kContinue,
                                                  Event::kEnd, Event::kEnd, Event::kEnd}));
    EXPECT_FALSE(readable(signals.wakeFd()));
    EXPECT_TRUE(signals.take().empty());
}

TEST(EndSignals, WhereNothingIsHeldOnlyTheEndSignalsAreAnswered) {
    EndSignals signals(EndSignals::Holds::kNothing);
    ASSERT_TRUE(signals.install());
    std::raise(SIGWINCH);  // its default action: nothing
    EXPECT_TRUE(signals.take().empty());
    std::raise(SIGHUP);
    EXPECT_EQ(signals.take(), std::vector<Event>{Event::kEnd});
}

// What a later host finds is what was there before, and a signal the last host noted is not
// the next one's.
TEST(EndSignals, UninstallPutsBackTheHandlersThatWereThere) {
    const HandlerKept kept(SIGTERM);
    handleBy(SIGTERM, countTaken);
    g_taken_by_other = 0;
    {
        EndSignals signals(EndSignals::Holds::kTheTerminal);
        ASSERT_TRUE(signals.install());
        std::raise(SIGTERM);
        EXPECT_TRUE(signals.endNoted());
        EXPECT_EQ(g_taken_by_other, 0);
    }
    std::raise(SIGTERM);
    EXPECT_EQ(g_taken_by_other, 1);
    EndSignals next(EndSignals::Holds::kNothing);
    ASSERT_TRUE(next.install());
    EXPECT_FALSE(next.endNoted());
}

// A library that answers SIGINT and SIGTERM itself once it finds their default action: while
// it does, a hang-up reaches it as SIGTERM; taken back, the signals are noted again.
TEST(EndSignals, ALibraryThatTookTheEndSignalsGetsAHangUpAsTerminate) {
    const HandlerKept kept_terminate(SIGTERM);
    const HandlerKept kept_interrupt(SIGINT);
    EndSignals signals(EndSignals::Holds::kNothing);
    ASSERT_TRUE(signals.install());
    {
        const EndSignals::Held held;
        signals.lendToLibrary();
        EXPECT_FALSE(signals.libraryTookThem());
        handleBy(SIGTERM, countTaken);  // what the library does where it finds the default
        EXPECT_TRUE(signals.libraryTookThem());
        signals.passHangUpToLibrary();
    }
    g_taken_by_other = 0;
    std::raise(SIGHUP);
    EXPECT_EQ(g_taken_by_other, 1);
    EXPECT_TRUE(signals.endNoted());

    signals.takeBack();
    std::raise(SIGHUP);
    std::raise(SIGTERM);
    EXPECT_EQ(g_taken_by_other, 1);
    EXPECT_EQ(signals.take(), (std::vector<Event>{Event::kEnd, Event::kEnd, Event::kEnd}));
}

// An end signal held back waits for the handler that is there once it is let through.
TEST(EndSignals, AnEndSignalHeldBackIsNotedOnceLetThrough) {
    EndSignals signals(EndSignals::Holds::kNothing);
    ASSERT_TRUE(signals.install());
    {
        const EndSignals::Held held;
        std::raise(SIGINT);
        EXPECT_FALSE(signals.endNoted());
    }
    EXPECT_TRUE(signals.endNoted());
}

struct Ending {
    int signal_number;
    bool armed;
};

// In a child process: the terminal's signals installed with a restore whose bytes go to a
// pipe, then the signal. What reached the pipe, and how the child ended.
std::string restoreWrittenBefore(const Ending& ending, int& wait_status) {
    std::array<int, 2> ends{-1, -1};
    if (pipe(ends.data()) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        EndSignals signals(EndSignals::Holds::kTheTerminal);
        signals.install();
        signals.prepareRestore(ends[1], ends[1], termios{}, "put back");
        signals.armRestore(ending.armed);
        std::raise(ending.signal_number);
        _exit(0);
    }
    close(ends[1]);
    std::string written;
    std::array<char, 64> buffer{};
    for (ssize_t count; (count = read(ends[0], buffer.data(), buffer.size())) > 0;) {
        written.append(buffer.data(), static_cast<std::size_t>(count));
    }
    close(ends[0]);
    waitpid(child, &wait_status, 0);
    return written;
}

// Every signal whose default action ends the process but the end signals: the crash signals,
// the others of a program's own use, the real-time ones.
TEST(EndSignals, ASignalThatEndsTheProcessPutsTheTerminalBackFirstWhileArmed) {
    std::vector<Ending> endings;
    for (const int signal_number :
         {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ,
          SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, SIGPIPE}) {
        endings.push_back({signal_number, true});
    }
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        endings.push_back({signal_number, true});
    }
    endings.push_back({SIGSEGV, false});
    endings.push_back({SIGUSR1, false});
    for (const Ending ending : endings) {
        SCOPED_TRACE(std::string(strsignal(ending.signal_number)) +
                     (ending.armed ? ", armed" : ", not armed"));
        int wait_status = 0;
        EXPECT_EQ(restoreWrittenBefore(ending, wait_status), ending.armed ? "put back" : "");
        ASSERT_TRUE(WIFSIGNALED(wait_status)) << "the child ended with " << wait_status;
        EXPECT_EQ(WTERMSIG(wait_status), ending.signal_number);
    }
}

// A signal ignored when the terminal was taken (as SIGPIPE is by the program) ends nothing, so
// it stays ignored; one that another part of the process handles stays that part's.
TEST(EndSignals, ASignalIgnoredOrHandledBeforeIsLeftAsItWas) {
    const HandlerKept kept_alarm(SIGALRM);
    const HandlerKept kept_user(SIGUSR2);
    handleBy(SIGALRM, SIG_IGN);
    handleBy(SIGUSR2, countTaken);
    g_taken_by_other = 0;
    EndSignals signals(EndSignals::Holds::kTheTerminal);
    ASSERT_TRUE(signals.install());
    std::raise(SIGALRM);
    std::raise(SIGUSR2);
    EXPECT_EQ(g_taken_by_other, 1);
    EXPECT_TRUE(signals.take().empty());
}

}  // namespace
}  // namespace zelk
