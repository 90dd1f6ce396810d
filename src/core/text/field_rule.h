#pragma once

#include <string>
#include <string_view>

namespace zelk {

// The directory taken from a typed line by the field rule of the magazine's home system:
// blanks, tabs and line feeds before it are skipped; a field in double quotes runs to the
// closing quote (or the end of the line), any other to the first comma.
std::string directoryField(std::string_view typed_line);

}  // namespace zelk
