#pragma once

#include <string_view>

namespace zelk {

// One sentence on what an error number of the report line means, for a reader who sees the
// report away from any manual (a message box on the desktop); empty for a number the viewer
// never reports.
std::string_view errorMeaning(int error_number);

}  // namespace zelk
