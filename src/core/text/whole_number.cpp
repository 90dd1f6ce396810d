/*
 * Rounds a float in double precision, then checks the range before narrowing.
 */
#include "core/text/whole_number.h"

#include <cmath>
#include <limits>

#include "core/errors/error_number.h"
#include "core/errors/fatal_error.h"

namespace zelk {

std::int16_t roundToWhole(float value, int location) {
    // std::nearbyint honours the default rounding mode, round-half-to-even.
    const double rounded = std::nearbyint(static_cast<double>(value));
    // The negated test also catches NaN, which fails every comparison. 32767.5 rounds to 32768 and
    // is refused.
    if (!(rounded >= std::numeric_limits<std::int16_t>::min() &&
          rounded <= std::numeric_limits<std::int16_t>::max())) {
        throw FatalError(error::kOverflow, location);
    }
    return static_cast<std::int16_t>(rounded);
}

}  // namespace zelk
