#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/console/console.h"
#include "core/console/viewer_state.h"
#include "core/files/file_system.h"
#include "core/input/key_press.h"
#include "core/input/line_input.h"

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

    // Whether the directory came from a folder or archive dropped on the display rather than
    // from typing: it then holds the host's bytes as they stand.
    bool directoryWasDropped() const { return directory_dropped_; }

  private:
    // What the line editor ended with: the line as it stands on the screen, and the path of a
    // folder or archive dropped on it instead of Enter.
    struct EditedLine {
        std::string text;
        std::optional<std::string> dropped_path;
    };

    EditedLine readLine();
    LineInput waitForInput();
    void eraseLast(std::string& line);
    void showDroppedPath(std::string& line, std::string_view host_path);
    bool takeDroppedMagazine(const std::string& host_path, ViewerState& state);
    void showRepairScreen();

    Console& console_;
    FileSystem& files_;
    bool directory_dropped_ = false;
};

}  // namespace zelk
