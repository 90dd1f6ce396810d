#pragma once

#include <optional>
#include <string>

#include "core/input/key_press.h"

namespace zelk {

// What ends a wait at a line that takes a folder (the directory prompt): the next key, or a
// folder or archive dropped on the display while the wait was on. A drop is no key: it names
// a host path, bytes as they stand, which no typed line could hold.
struct LineInput {
    KeyPress key;  // empty when a path was dropped
    std::optional<std::string> dropped_path;
};

}  // namespace zelk
