#pragma once

#include <string_view>

#include "core/console.h"
#include "core/file_system.h"
#include "core/viewer_state.h"

namespace zelk {

// Name of the catalogue file in the magazine directory.
inline constexpr std::string_view kCatalogueFileName = "VIEW.DAT";

// Loads the catalogue: the count line, then that many entry lines.
class Catalogue {
  public:
    Catalogue(Console& console, FileSystem& files) : console_(console), files_(files) {}
    void load(ViewerState& state);

    // The number a count line starts with, in single precision; never an error: 0 when there
    // is none, infinite when it is too large to hold.
    static float numberValue(std::string_view text);

  private:
    Console& console_;
    FileSystem& files_;
};

}  // namespace zelk
