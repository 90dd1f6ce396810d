#pragma once

#include <filesystem>
#include <string>

// The real program as the end-to-end tests start it, in a window or in a terminal.
namespace zelk::testing {

inline const std::string kViewer = std::string(ZELK_BINARY_DIR) + "/zelkview";
inline const std::string kSourceDir = ZELK_SOURCE_DIR;

// The first page of an article as the print service must get it: 24 lines, each with CR LF.
std::string firstPagePrinted(const std::filesystem::path& article);

}  // namespace zelk::testing
