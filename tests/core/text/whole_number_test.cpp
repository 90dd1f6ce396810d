/*
 * Checks rounding of a float to a whole number of 16 bits with sign, and the fatal overflow error,
 * carrying the caller's location, for whatever does not fit.
 */
#include "core/text/whole_number.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/errors/error_number.h"
#include "support/expect_fatal.h"

namespace zelk {
namespace {

constexpr int kSomeLocation = 4242;

TEST(RoundToWhole, NearestWithTiesToEven) {
    // The range is judged after rounding: -32768.5 ties to the even -32768 and fits. 0.49999997 is
    // just below one half, where adding 0.5 and cutting off would give 1.
    const struct {
        float value;
        int whole;
    } cases[] = {
        {0.5f, 0},   {1.5f, 2},   {2.5f, 2},         {3.5f, 4},           {-0.5f, 0},
        {-1.5f, -2}, {-2.5f, -2}, {0.49999997f, 0},  {1.4f, 1},           {1.6f, 2},
        {-1.6f, -2}, {24.0f, 24}, {32767.4f, 32767}, {-32768.5f, -32768}, {-32768.0f, -32768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(roundToWhole(c.value, kSomeLocation), c.whole);
    }
}

TEST(RoundToWhole, BeyondSixteenBitsIsError6) {
    const float cases[] = {
        32767.5f,  // ties to 32768
        32768.0f,
        -32768.6f,
        -32769.5f,
        1e10f,
        std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
    };
    for (const float value : cases) {
        SCOPED_TRACE(value);
        // The location passed in must come back with the error.
        testing::expectFatal([&] { roundToWhole(value, kSomeLocation); }, error::kOverflow,
                             kSomeLocation);
    }
}

}  // namespace
}  // namespace zelk
