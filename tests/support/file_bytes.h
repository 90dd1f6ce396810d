#pragma once

#include <filesystem>
#include <string>

namespace zelk::testing {

// Every byte of the file, as it is on the disk; empty when it cannot be read.
std::string fileBytes(const std::filesystem::path& path);

}  // namespace zelk::testing
