// The icons the build draws: each hicolor size and the window's copy of the picture.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/display/colour.h"
#include "window_icon.h"

namespace {

// Reads the PNG icons from the build folder through libpng and checks their pixels byte by byte.
// Both tests go through readRgba, which returns the size, the RGBA bytes and an error text, and
// they must find that text empty before they touch the pixels. The first test matches every drawn
// pixel with the VGA palette and counts the colours; the second compares one size with the bytes
// the window carries.
constexpr int kBytesPerPixel = 4;
constexpr int kAlphaByte = 3;
constexpr std::uint8_t kOpaque = 0xFF;
constexpr int kRedShift = 16;
constexpr int kGreenShift = 8;
constexpr std::uint32_t kByteMask = 0xFF;

struct RgbaImage {
    int width_px = 0;
    int height_px = 0;
    std::vector<std::uint8_t> pixels;  // R, G, B, A, row after row
    std::string error;
};

std::filesystem::path iconPath(int size_px) {
    const std::string size = std::to_string(size_px) + "x" + std::to_string(size_px);
    return std::filesystem::path(ZELK_BINARY_DIR) / "packaging/icons/hicolor" / size / "apps" /
           (std::string(ZELK_APP_ID) + ".png");
}

RgbaImage readRgba(const std::filesystem::path& path) {
    RgbaImage result;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        result.error = image.message;
        return result;
    }
    // The format is set between the two libpng calls: it makes the read deliver four 8-bit
    // channels whatever the file stores, and PNG_IMAGE_SIZE below depends on it.
    image.format = PNG_FORMAT_RGBA;
    result.width_px = static_cast<int>(image.width);
    result.height_px = static_cast<int>(image.height);
    result.pixels.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr) == 0) {
        result.error = image.message;
    }
    png_image_free(&image);
    return result;
}

// Packs three bytes into the palette's 0xRRGGBB form and drops alpha. Pixel 2 starts at byte 8;
// bytes FF, 55, 55 there give 0xFF5555.
std::uint32_t rgbAt(const RgbaImage& image, std::size_t pixel) {
    const std::size_t at = pixel * kBytesPerPixel;
    return static_cast<std::uint32_t>(image.pixels[at]) << kRedShift |
           static_cast<std::uint32_t>(image.pixels[at + 1]) << kGreenShift |
           static_cast<std::uint32_t>(image.pixels[at + 2]);
}

TEST(Icons, EverySizeIsDrawnInTheScreenPaletteWithFrameAndLetter) {
    for (const int size_px : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE("size " + std::to_string(size_px));
        const RgbaImage icon = readRgba(iconPath(size_px));
        ASSERT_EQ(icon.error, "");
        ASSERT_EQ(icon.width_px, size_px);
        ASSERT_EQ(icon.height_px, size_px);

        // Sharp pixels: each one is left out entirely or is a colour of the screen's palette,
        // never a blend, so the icon looks like the screen it stands for.
        const std::size_t count = static_cast<std::size_t>(size_px * size_px);
        std::array<int, zelk::colour::kCount> used{};
        for (std::size_t pixel = 0; pixel < count; ++pixel) {
            const std::uint8_t alpha = icon.pixels[pixel * kBytesPerPixel + kAlphaByte];
            // Left-out pixels are skipped before the count, so their colour bytes can't pass for
            // black.
            if (alpha == 0) continue;
            ASSERT_EQ(alpha, kOpaque) << "pixel " << pixel;
            const auto* entry =
                std::find_if(zelk::kVgaPaletteRgb.begin(), zelk::kVgaPaletteRgb.end(),
                             [&](std::uint32_t rgb) { return rgb == rgbAt(icon, pixel); });
            ASSERT_NE(entry, zelk::kVgaPaletteRgb.end()) << "pixel " << pixel;
            // The entry's place in the palette is its colour number, which lets the checks below
            // index by colour constant.
            ++used[static_cast<std::size_t>(entry - zelk::kVgaPaletteRgb.begin())];
        }
        EXPECT_GT(used[zelk::colour::kYellow], 0) << "no frame";
        EXPECT_GT(used[zelk::colour::kLightRed], 0) << "no letter";
        EXPECT_GT(used[zelk::colour::kBlack], used[zelk::colour::kLightRed]) << "no page";
    }
}

TEST(Icons, TheWindowCarriesTheSameIcon) {
    const RgbaImage icon = readRgba(iconPath(zelk::kWindowIconSizePx));
    ASSERT_EQ(icon.error, "");
    const auto& window_icon = zelk::windowIconPixels();
    ASSERT_EQ(icon.pixels.size(), window_icon.size());
    // This form of std::mismatch takes no end for the second range, so the equal sizes asserted
    // above keep it within the icon. A difference at byte 9 is the green of pixel 2.
    const auto mismatch =
        std::mismatch(window_icon.begin(), window_icon.end(), icon.pixels.begin());
    EXPECT_EQ(mismatch.first, window_icon.end())
        << "first difference at byte " << (mismatch.first - window_icon.begin());
}

}  // namespace
