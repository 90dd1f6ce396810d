/*
 * Reads a file through stream-buffer iterators in binary mode, so line ends stay untouched.
 */
#include "support/file_bytes.h"

#include <fstream>
#include <iterator>

namespace zelk::testing {

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace zelk::testing
