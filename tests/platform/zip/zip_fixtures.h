#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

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

}  // namespace zelk::testing
