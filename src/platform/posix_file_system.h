#pragma once

#include "core/file_system.h"

namespace zelk {

// Files on a Linux file system, found by DOS-style names.
class PosixFileSystem;

}  // namespace zelk
