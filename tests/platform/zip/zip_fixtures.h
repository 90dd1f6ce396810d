#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/files/file_system.h"

namespace zelk::testing {

// The archives of tests/platform/zip/make_archives.py, made by real archivers when the tests are
// built. They are only read.
class ZipFixtures {
  public:
    static const ZipFixtures& get() {
        static const ZipFixtures fixtures;
        return fixtures;
    }
    std::string operator/(std::string_view archive) const {
        return folder_ + "/" + std::string(archive);
    }
    const std::string& folder() const { return folder_; }

  private:
    std::string folder_ = ZELK_ZIP_FIXTURES;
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
