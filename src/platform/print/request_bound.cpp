#include "platform/print/request_bound.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <utility>

#include "platform/print/cups_library.h"

namespace zelk {

namespace {

// How long libcups waits on a silent service before it asks whether to go on: short, so the
// display is served and a closed window is seen within a fraction of a second.
constexpr double kWaitSliceSeconds = 0.1;
// Once the time is up, the connection is cut again this often, in case libcups reconnected to
// try once more.
constexpr std::chrono::microseconds kCutAgainEvery = std::chrono::milliseconds(50);
// The alarm needs a time above zero, also for a deadline that is already due.
constexpr std::chrono::microseconds kShortestAlarm{1};
constexpr long kMicrosecondsPerSecond = 1'000'000;

// The signals that ask the program to end; the platform that handles them keeps its handlers,
// called on from here.
constexpr std::array<int, 3> kEndSignals = {SIGINT, SIGTERM, SIGHUP};

// What the signal handlers cut: the connection of the bound in force, and the flag that makes
// libcups give up connecting.
std::atomic<http_t*> g_bounded_connection{nullptr};
decltype(&::httpGetFd) g_socket_of = nullptr;
int g_cancel_connecting = 0;
std::array<struct sigaction, kEndSignals.size()> g_end_actions_before{};
static_assert(std::atomic<http_t*>::is_always_lock_free);

void cutBoundedConnection() {
    g_cancel_connecting = 1;
    http_t* const http = g_bounded_connection.load();
    if (http == nullptr || g_socket_of == nullptr) return;
    const int socket = g_socket_of(http);
    if (socket >= 0) ::shutdown(socket, SHUT_RDWR);
}

extern "C" void cutOnAlarm(int) {
    const int saved_errno = errno;
    cutBoundedConnection();
    errno = saved_errno;
}

// An end signal cuts the connection and then goes to the handler that was there before.
extern "C" void cutOnEndSignal(int signal_number, siginfo_t* info, void* context) {
    const int saved_errno = errno;
    const auto* found = std::find(kEndSignals.begin(), kEndSignals.end(), signal_number);
    const struct sigaction& before =
        g_end_actions_before[static_cast<std::size_t>(found - kEndSignals.begin())];
    const bool ignored = (before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler == SIG_IGN;
    if (!ignored) cutBoundedConnection();
    if ((before.sa_flags & SA_SIGINFO) != 0) {
        before.sa_sigaction(signal_number, info, context);
    } else if (before.sa_handler == SIG_DFL) {
        // Nothing handled it before: it ends the process, as it would have.
        std::signal(signal_number, SIG_DFL);
        std::raise(signal_number);
    } else if (!ignored) {
        before.sa_handler(signal_number);
    }
    errno = saved_errno;
}

// Installed once and kept: an alarm already on its way when a bound ends finds it still in
// place, and does nothing once no bound is in force.
void installAlarmHandler() {
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = cutOnAlarm;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        return sigaction(SIGALRM, &action, nullptr) == 0;
    }();
    (void)installed;
}

timeval timevalOf(std::chrono::microseconds duration) {
    timeval value{};
    value.tv_sec = static_cast<time_t>(duration.count() / kMicrosecondsPerSecond);
    value.tv_usec = static_cast<suseconds_t>(duration.count() % kMicrosecondsPerSecond);
    return value;
}

void setAlarm(std::chrono::microseconds first, std::chrono::microseconds then) {
    itimerval timer{};
    timer.it_value = timevalOf(first);
    timer.it_interval = timevalOf(then);
    setitimer(ITIMER_REAL, &timer, nullptr);
}

}  // namespace

RequestBound::RequestBound(http_t* http, Clock::time_point deadline, HostWait& wait)
    : http_(http), wait_(wait), deadline_(deadline) {
    const CupsLibrary& cups = *cupsLibrary();
    g_socket_of = cups.httpGetFd;
    g_cancel_connecting = 0;
    g_bounded_connection.store(http_);
    if (http_ != nullptr) cups.httpSetTimeout(http_, kWaitSliceSeconds, &goOnWaiting, this);

    struct sigaction cut {};
    cut.sa_sigaction = cutOnEndSignal;
    sigemptyset(&cut.sa_mask);
    cut.sa_flags = SA_SIGINFO | SA_RESTART;
    for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
        sigaction(kEndSignals[i], &cut, &g_end_actions_before[i]);
    }
    installAlarmHandler();
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline_ - Clock::now());
    setAlarm(std::max(kShortestAlarm, left), kCutAgainEvery);
}

RequestBound::~RequestBound() {
    setAlarm(std::chrono::microseconds::zero(), std::chrono::microseconds::zero());
    for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
        sigaction(kEndSignals[i], &g_end_actions_before[i], nullptr);
    }
    g_bounded_connection.store(nullptr);
    if (http_ != nullptr) cupsLibrary()->httpSetTimeout(http_, kWaitSliceSeconds, nullptr, nullptr);
}

int RequestBound::remainingMs() const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(1, left.count()));
}

int* RequestBound::cancelFlag() {
    return &g_cancel_connecting;
}

bool RequestBound::finish() {
    if (interruption_) std::rethrow_exception(std::exchange(interruption_, nullptr));
    // An end signal that cut the connection was noted by the platform's own handler.
    wait_.serveWhileWaiting();
    return timed_out_ || Clock::now() >= deadline_;
}

int RequestBound::goOnWaiting(http_t*, void* bound) {
    return static_cast<RequestBound*>(bound)->goOn() ? 1 : 0;
}

bool RequestBound::goOn() noexcept {
    if (Clock::now() >= deadline_) {
        timed_out_ = true;
        return false;
    }
    try {
        wait_.serveWhileWaiting();
    } catch (...) {
        interruption_ = std::current_exception();
        return false;
    }
    return true;
}

}  // namespace zelk
