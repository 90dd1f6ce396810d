#pragma once

#include <string>
#include <string_view>

#include "core/console.h"
#include "core/file_system.h"
#include "core/key_press.h"
#include "core/viewer_state.h"

namespace zelk {

// Asks for the magazine directory and checks that the catalogue is there; shows the repair
// screen when it is not.
class DirectoryPrompt {
  public:
    DirectoryPrompt(Console& console, FileSystem& files) : console_(console), files_(files) {}

    // True when the catalogue was found in the typed directory.
    bool run(ViewerState& state);
    // The line editor: "? ", then typing until Enter.
    std::string readTypedLine();

  private:
    KeyPress waitForKey();
    void eraseLast(std::string& line);
    void showRepairScreen();

    Console& console_;
    FileSystem& files_;
};

}  // namespace zelk
