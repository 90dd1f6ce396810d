#include "core/ports/tick_clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zelk {
namespace {

using std::chrono::nanoseconds;
using std::chrono::seconds;

TEST(TickClock, CountsWholeTicksOfThePcTimer) {
    EXPECT_EQ(tick_clock::ticksIn(nanoseconds(0)), 0u);
    EXPECT_EQ(tick_clock::ticksIn(nanoseconds(-5)), 0u);
    EXPECT_EQ(tick_clock::ticksIn(nanoseconds(54'925'000)), 0u);  // just before the first tick
    EXPECT_EQ(tick_clock::ticksIn(nanoseconds(54'926'000)), 1u);
    EXPECT_EQ(tick_clock::ticksIn(seconds(1)), 18u);
    EXPECT_EQ(tick_clock::ticksIn(seconds(86'400)), 1'573'042u);  // a day
    // 65536 seconds hold exactly 1193182 ticks; 140000 times that is close to the largest
    // nanosecond count, where a 64-bit product would have overflowed long before.
    EXPECT_EQ(tick_clock::ticksIn(seconds(65'536)), 1'193'182u);
    EXPECT_EQ(tick_clock::ticksIn(seconds(65'536LL * 140'000)), 1'193'182ULL * 140'000);
}

TEST(TickClock, ATickStartsAtTheFirstNanosecondThatCountsIt) {
    for (const std::uint64_t tick :
         {1ULL, 2ULL, 18ULL, 19ULL, 1'193'182ULL, 1'573'043ULL, 123'456'789ULL}) {
        SCOPED_TRACE(tick);
        const nanoseconds start = tick_clock::startOfTick(tick);
        EXPECT_EQ(tick_clock::ticksIn(start), tick);
        EXPECT_EQ(tick_clock::ticksIn(start - nanoseconds(1)), tick - 1);
    }
    EXPECT_EQ(tick_clock::startOfTick(0), nanoseconds(0));
}

// A host's clock, moved by the test.
nanoseconds g_host_now{0};
nanoseconds hostNow() {
    return g_host_now;
}

// The clock counts from the moment it was made, wherever the host's clock stood then, and a
// wait for a tick sleeps exactly until the tick has begun.
TEST(TickClock, CountsFromItsStartAndSaysHowLongUntilATickBegins) {
    g_host_now = seconds(1'000'000);
    const TickClock clock(hostNow);
    EXPECT_EQ(clock.ticks(), 0u);
    EXPECT_EQ(clock.untilStartOf(0), nanoseconds(0));
    EXPECT_EQ(clock.untilStartOf(1), tick_clock::startOfTick(1));

    g_host_now += tick_clock::startOfTick(1) - nanoseconds(1);
    EXPECT_EQ(clock.ticks(), 0u);
    EXPECT_EQ(clock.untilStartOf(1), nanoseconds(1));
    g_host_now += nanoseconds(1);
    EXPECT_EQ(clock.ticks(), 1u);
    EXPECT_EQ(clock.untilStartOf(1), nanoseconds(0));

    g_host_now = seconds(1'000'000) + seconds(1);
    EXPECT_EQ(clock.ticks(), 18u);
    EXPECT_LT(clock.untilStartOf(18), nanoseconds(0)) << "a tick already begun needs no wait";
}

}  // namespace
}  // namespace zelk
