// Any count line: the number rule never fails, never does anything undefined, and skips what
// stands before the number (blanks, tabs, line feeds) without it changing the value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/text/number_rule.h"

namespace {

bool sameValue(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const float value = zelk::numberValue(line);
    const float after_blanks = zelk::numberValue(" \t\n" + std::string(line));
    if (!sameValue(value, after_blanks)) std::abort();
    return 0;
}
