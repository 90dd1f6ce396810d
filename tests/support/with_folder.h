#pragma once

#include <string>
#include <string_view>

namespace zelk::testing {

// A name of a table of cases with every "{T}" replaced by the folder it stands for (a test's
// temporary folder, the top of a tree of files).
std::string withFolder(std::string name, std::string_view folder);

}  // namespace zelk::testing
