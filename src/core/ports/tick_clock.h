#pragma once

#include <chrono>
#include <cstdint>

namespace zelk {

// The PC timer's ticks (1193182 / 65536 a second) counted on a monotonic clock, in whole numbers
// so that no tick is lost or doubled however long the program runs.
namespace tick_clock {

// Whole ticks in an elapsed time (negative times count as none).
std::uint64_t ticksIn(std::chrono::nanoseconds elapsed);

// The first moment, after the clock's start, at which tick has begun.
std::chrono::nanoseconds startOfTick(std::uint64_t tick);

}  // namespace tick_clock

// A host's tick clock: the ticks since it was made, on the host's monotonic clock, and how long a
// wait for a tick has to sleep.
class TickClock {
  public:
    // Reads the host's monotonic clock: the time since a moment of its own choosing.
    using ReadNow = std::chrono::nanoseconds (*)();
    static std::chrono::nanoseconds steadyNow();

    explicit TickClock(ReadNow read_now = steadyNow) : read_now_(read_now), start_(read_now()) {}

    std::uint64_t ticks() const { return tick_clock::ticksIn(read_now_() - start_); }
    // Zero or less once the tick has begun; a sleep this long never wakes before it.
    std::chrono::nanoseconds untilStartOf(std::uint64_t tick) const {
        return start_ + tick_clock::startOfTick(tick) - read_now_();
    }

  private:
    ReadNow read_now_;
    std::chrono::nanoseconds start_;
};

}  // namespace zelk
