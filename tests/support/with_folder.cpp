#include "support/with_folder.h"

namespace zelk::testing {

std::string withFolder(std::string name, std::string_view folder) {
    constexpr std::string_view kMark = "{T}";
    // The search goes on after the folder put in, which may hold the mark itself.
    for (auto at = name.find(kMark); at != std::string::npos;
         at = name.find(kMark, at + folder.size())) {
        name.replace(at, kMark.size(), folder);
    }
    return name;
}

}  // namespace zelk::testing
