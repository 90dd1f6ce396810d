#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

#include "core/display/framebuffer.h"

namespace zelk::testing {

// Where the reference pictures live and where a differing screen is put for a person to see.
struct GoldenFolders {
    std::filesystem::path reference;  // NAME.png, committed
    std::filesystem::path actual;     // NAME-ACTUAL.png, in the build tree
};

enum class GoldenMode {
    kCompare,  // a missing reference is written, and the comparison fails
    kUpdate,   // every reference is written anew; the comparison passes
};

// Compares the screen with the reference picture NAME.png exactly, pixel by pixel. A missing
// reference is written and the comparison still fails, so a person looks at the picture
// before committing it. A mismatch writes NAME-ACTUAL.png and names the first differing pixel.
::testing::AssertionResult matchesGolden(const Framebuffer& frame, std::string_view name,
                                         const GoldenFolders& folders,
                                         GoldenMode mode = GoldenMode::kCompare);

// kUpdate when the environment variable ZELK_UPDATE_GOLDEN is set to 1, else kCompare.
GoldenMode goldenModeFromEnvironment();

}  // namespace zelk::testing
