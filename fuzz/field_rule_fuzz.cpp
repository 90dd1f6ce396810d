// Any typed line: the directory taken from it is a piece of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/text/field_rule.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::string directory = zelk::directoryField(line);
    if (line.find(directory) == std::string_view::npos) std::abort();
    return 0;
}
