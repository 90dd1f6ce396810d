#pragma once

#include <chrono>
#include <cstdint>

namespace zelk {

// The PC timer's ticks (1193182 / 65536 a second) counted on a steady clock, in whole numbers
// so that no tick is lost or doubled however long the program runs.
namespace tick_clock {

// Whole ticks in an elapsed time (negative times count as none).
std::uint64_t ticksIn(std::chrono::nanoseconds elapsed);

// The first moment, after the clock's start, at which tick has begun.
std::chrono::nanoseconds startOfTick(std::uint64_t tick);

}  // namespace tick_clock
}  // namespace zelk
