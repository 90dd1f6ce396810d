#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/image_compare.h"

namespace zelk::testing {

// A picture of any size in true colour, 0xRRGGBB row after row: what a window shows once the
// screen is scaled, where mixed colours may stand beside the palette's.
struct RgbPicture {
    int width_px = 0;
    int height_px = 0;
    std::vector<std::uint32_t> rgb;

    std::uint32_t at(int x_px, int y_px) const {
        return rgb[static_cast<std::size_t>(y_px) * static_cast<std::size_t>(width_px) +
                   static_cast<std::size_t>(x_px)];
    }
    friend bool operator==(const RgbPicture&, const RgbPicture&) = default;
};

// Returns an empty text on success, else what went wrong.
std::string writeRgbPng(const RgbPicture& picture, const std::filesystem::path& path);
// Any PNG, in true colour; the error says why when there is none.
std::optional<RgbPicture> readRgbPng(const std::filesystem::path& path, std::string& error);

// As matchesGolden, for pictures of any size and colour: a missing reference NAME.png is
// written and the comparison fails; a differing picture is written as NAME-ACTUAL.png, and the
// first differing pixel is named.
::testing::AssertionResult matchesGoldenPicture(const RgbPicture& picture, std::string_view name,
                                                const GoldenFolders& folders,
                                                GoldenMode mode = GoldenMode::kCompare);

}  // namespace zelk::testing
