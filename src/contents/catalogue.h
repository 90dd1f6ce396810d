#pragma once

#include "core/console/console.h"
#include "core/console/viewer_state.h"
#include "core/files/file_system.h"

namespace zelk {

// Loads the catalogue: the count line, then that many entry lines.
class Catalogue {
  public:
    Catalogue(Console& console, FileSystem& files) : console_(console), files_(files) {}
    void load(ViewerState& state);

  private:
    Console& console_;
    FileSystem& files_;
};

}  // namespace zelk
