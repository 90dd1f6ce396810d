#pragma once

#include <string>

#include "core/files/file_system.h"

namespace zelk::testing {

// A whole open file through the file services, or the error number that stopped the read.
struct ReadResult {
    std::string bytes;  // what was read up to the end or the error
    int error = 0;
};

// Reads the open file to its end, block after block, as the text files do.
ReadResult readAll(FileSystem& files, FileHandle handle);

}  // namespace zelk::testing
