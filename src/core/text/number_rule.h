#pragma once

#include <string_view>

namespace zelk {

// The number a catalogue's count line starts with, in single precision, read the way the
// magazine's home system read numbers: blanks, tabs and line feeds skipped; a decimal number
// with an optional exponent (E or D), or & and a base letter (H, O, Q, B) for a signed 16-bit
// word. Never an error: 0 when there is no number, infinite when it is too large to hold.
float numberValue(std::string_view text);

}  // namespace zelk
