#pragma once

#include <cstdint>

namespace zelk {

// Turns a single-precision row, index or count into the 16-bit whole number it stands for:
// nearest, an exact half to the even neighbour (2.5 gives 2, 3.5 gives 4). A value that does
// not fit 16 bits raises error 6 at the given location.
std::int16_t roundToWhole(float value, int location);

}  // namespace zelk
