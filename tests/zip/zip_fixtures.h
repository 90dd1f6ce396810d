#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "core/file_system.h"
#include "support/temp_folder.h"

namespace zelk::testing {

// The archives of tests/zip/make_archives.py, made by real archivers into a temporary folder
// once per test program.
class ZipFixtures {
  public:
    static const ZipFixtures& get() {
        static const ZipFixtures fixtures;
        return fixtures;
    }
    std::string operator/(std::string_view archive) const { return folder_ / archive; }
    const std::string& folder() const { return folder_.path(); }

  private:
    ZipFixtures() {
        const std::string command = "python3 '" + std::string(ZELK_SOURCE_DIR) +
                                    "/tests/zip/make_archives.py' '" + folder_.path() + "'";
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "failed: " << command;
    }
    TempFolder folder_;
};

// A whole open file through the file services, or the error number that stopped the read.
struct ReadResult {
    std::string bytes;
    int error = 0;
};

inline ReadResult readAll(FileSystem& files, FileHandle handle) {
    ReadResult result;
    std::uint8_t block[128];
    std::size_t got = 0;
    while ((result.error = files.read(handle, block, got)) == 0 && got > 0) {
        result.bytes.append(block, block + got);
    }
    return result;
}

}  // namespace zelk::testing
