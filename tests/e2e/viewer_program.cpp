/*
 * Rebuilds from the article the bytes a print job should hold; an article of fewer than 24 lines
 * gives just those it has.
 */
#include "viewer_program.h"

#include <fstream>

namespace zelk::testing {

std::string firstPagePrinted(const std::filesystem::path& article) {
    std::ifstream in(article, std::ios::binary);
    std::string printed;
    std::string line;
    for (int count = 0; count < 24 && std::getline(in, line); ++count) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        printed += line + "\r\n";
    }
    return printed;
}

}  // namespace zelk::testing
