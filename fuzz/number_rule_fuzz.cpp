// Any count line: the number rule never fails and never does anything undefined.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "contents/catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const float value =
        zelk::Catalogue::numberValue(std::string_view(reinterpret_cast<const char*>(data), size));
    static volatile float sink;
    sink = value;
    return 0;
}
