#include "core/ports/tick_clock.h"

namespace zelk {
namespace tick_clock {
namespace {

constexpr std::uint64_t kTimerHz = 1193182;
constexpr std::uint64_t kTimerDivisor = 65536;
constexpr std::uint64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr std::uint64_t kNanosecondsPerTickTimesHz = kTimerDivisor * kNanosecondsPerSecond;

// Nanoseconds times the timer's rate outgrow 64 bits after about four hours.
__extension__ typedef unsigned __int128 Wide;

}  // namespace

std::uint64_t ticksIn(std::chrono::nanoseconds elapsed) {
    if (elapsed.count() <= 0) return 0;
    const Wide product = static_cast<Wide>(elapsed.count()) * kTimerHz;
    return static_cast<std::uint64_t>(product / kNanosecondsPerTickTimesHz);
}

std::chrono::nanoseconds startOfTick(std::uint64_t tick) {
    // Rounded up: a sleep until this moment never wakes before the tick has begun.
    const Wide product = static_cast<Wide>(tick) * kNanosecondsPerTickTimesHz;
    const Wide start_ns = (product + kTimerHz - 1) / kTimerHz;
    return std::chrono::nanoseconds(static_cast<std::chrono::nanoseconds::rep>(start_ns));
}

}  // namespace tick_clock

std::chrono::nanoseconds TickClock::steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace zelk
