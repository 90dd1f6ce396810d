/*
 * Checks the golden-picture helpers themselves: writing a frame as a PNG, reading a PNG back as
 * colour indices, and comparing a frame with a stored reference. The fixture gives the tests a
 * temporary folder, with "reference" and "actual" below it for the comparison. Frames go out
 * through writePng or matchesGolden and come back through readPng or as raw bytes, so both the
 * pixels and the file format are tested. Several tests call matchesGolden repeatedly, and there
 * the order matters, because a call sees the files that earlier calls left behind.
 */
#include "support/image_compare.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/display/colour.h"
#include "core/display/framebuffer.h"
#include "support/file_bytes.h"
#include "support/png_image.h"
#include "support/temp_folder.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;

// A PNG starts with an 8-byte signature, then the header chunk's length and type (4 bytes each),
// width and height (4 each): 8 + 8 + 8 = 24, and the colour type is the next byte.
constexpr int kPngBitDepthOffset = 24;
constexpr int kPngColourTypeOffset = 25;
constexpr int kPngPaletteColourType = 3;

// A temporary folder per test, removed afterwards.
class PictureFolder : public ::testing::Test {
  protected:
    testing::GoldenFolders folders() const { return {folder_ / "reference", folder_ / "actual"}; }

    testing::TempFolder temp_{"pictures"};
    // Initialised from temp_, so it must stay declared after it.
    fs::path folder_ = temp_.path();
};

// Every colour, in a pattern that no row or column repeats.
std::unique_ptr<Framebuffer> speckledFrame() {
    auto frame = std::make_unique<Framebuffer>();
    // The fixed seed gives the same frame on every run, so a failure can be repeated.
    std::mt19937 random(1234);
    for (auto& pixel : frame->pixels())
        pixel = static_cast<std::uint8_t>(random() % colour::kCount);
    return frame;
}

// An RGB picture, as a paint program would save a screen shot.
void writeRgbPng(const fs::path& path, int width_px, int height_px, std::uint32_t rgb) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < width_px * height_px; ++i) {
        const Rgb colour = Rgb::unpacked(rgb);
        pixels.insert(pixels.end(), {colour.red, colour.green, colour.blue});
    }
    // libpng's simplified API needs the struct zeroed and the version set before the write.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width_px);
    image.height = static_cast<png_uint_32>(height_px);
    image.format = PNG_FORMAT_RGB;
    // The row stride of 0 tells libpng that rows are packed without padding, 3 bytes a pixel as
    // filled above. ASSERT_TRUE returns from the function it is in, so this helper has to return
    // void.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr));
}

TEST_F(PictureFolder, PictureKeepsEveryColourIndexAndIsPalettised) {
    const auto frame = speckledFrame();
    const fs::path path = folder_ / "speckled.png";
    ASSERT_EQ(testing::writePng(*frame, path), "");

    const auto read = testing::readPng(path);
    ASSERT_TRUE(read.frame) << read.error;
    EXPECT_TRUE(*read.frame == *frame);

    const std::string bytes = testing::fileBytes(path);
    ASSERT_GT(bytes.size(), static_cast<std::size_t>(kPngColourTypeOffset));
    EXPECT_EQ(bytes[kPngColourTypeOffset], kPngPaletteColourType);
    EXPECT_EQ(bytes[kPngBitDepthOffset], 4);  // 16 colours need no more
}

TEST_F(PictureFolder, SamePictureGivesTheSameBytes) {
    // Regenerated pictures must not show up as changes in review when the screen did not change.
    const auto frame = speckledFrame();
    ASSERT_EQ(testing::writePng(*frame, folder_ / "one.png"), "");
    ASSERT_EQ(testing::writePng(*frame, folder_ / "two.png"), "");
    EXPECT_EQ(testing::fileBytes(folder_ / "one.png"), testing::fileBytes(folder_ / "two.png"));
}

TEST_F(PictureFolder, RgbPictureIsReadBackAsIndices) {
    writeRgbPng(folder_ / "yellow.png", Framebuffer::kWidthPx, Framebuffer::kHeightPx,
                kVgaPaletteRgb[colour::kYellow]);
    const auto read = testing::readPng(folder_ / "yellow.png");
    ASSERT_TRUE(read.frame) << read.error;
    EXPECT_EQ(read.frame->at(0, 0), colour::kYellow);
    // The last pixel of the 640x480 picture; with (0, 0) it covers both ends of the data.
    EXPECT_EQ(read.frame->at(639, 479), colour::kYellow);
}

TEST_F(PictureFolder, UnusablePicturesAreRefusedWithTheReason) {
    writeRgbPng(folder_ / "small.png", 320, 200, 0);
    // Full size, so that the colour is what gets it refused and not the dimensions.
    writeRgbPng(folder_ / "orange.png", Framebuffer::kWidthPx, Framebuffer::kHeightPx, 0xFF8000);
    std::ofstream(folder_ / "text.png") << "not a picture";
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"small.png", "is 320x200, not 640x480"},
        {"orange.png", "pixel (0, 0) is no VGA colour"},
        {"text.png", "cannot read"},
        {"absent.png", "cannot read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto read = testing::readPng(folder_ / c.file);
        EXPECT_FALSE(read.frame);
        EXPECT_NE(read.error.find(c.reason), std::string::npos) << read.error;
    }
}

TEST_F(PictureFolder, MissingReferenceIsWrittenAndStillFails) {
    const auto frame = speckledFrame();
    const auto first = testing::matchesGolden(*frame, "speckled", folders());
    // The first call stores the reference but fails, so a new picture cannot pass unnoticed; the
    // second call finds it and passes.
    EXPECT_FALSE(first);
    EXPECT_NE(std::string(first.message()).find("no reference picture"), std::string::npos);
    ASSERT_TRUE(fs::exists(folder_ / "reference" / "speckled.png"));

    EXPECT_TRUE(testing::matchesGolden(*frame, "speckled", folders()));
    EXPECT_FALSE(fs::exists(folder_ / "actual"));
}

TEST_F(PictureFolder, MismatchNamesTheFirstDifferingPixelAndKeepsTheScreen) {
    const auto reference = speckledFrame();
    ASSERT_TRUE(
        testing::matchesGolden(*reference, "screen", folders(), testing::GoldenMode::kUpdate));
    auto changed = std::make_unique<Framebuffer>(*reference);
    // Two changes: the report names the earlier one in reading order, not the first set.
    changed->set(600, 300, static_cast<std::uint8_t>((reference->at(600, 300) + 1) % 16));
    // Adding 3 modulo 16 keeps the index within 0 to 15 and never gives the old colour: 14 becomes
    // 1.
    changed->set(17, 35, static_cast<std::uint8_t>((reference->at(17, 35) + 3) % 16));

    const auto result = testing::matchesGolden(*changed, "screen", folders());
    ASSERT_FALSE(result);
    // Cells are 8x16 pixels and counted from 1: x 17 / 8 = 2 gives column 3, y 35 / 16 = 2 gives
    // row 3.
    const std::string expected_pixel =
        "in 2 pixels; the first is (17, 35) in the cell at row 3, column 3: expected colour " +
        std::to_string(reference->at(17, 35)) + ", actual " + std::to_string(changed->at(17, 35));
    EXPECT_NE(std::string(result.message()).find(expected_pixel), std::string::npos)
        << result.message();

    const auto actual = testing::readPng(folder_ / "actual" / "screen-ACTUAL.png");
    ASSERT_TRUE(actual.frame) << actual.error;
    EXPECT_TRUE(*actual.frame == *changed);
    // A mismatch must leave the stored reference as it was.
    const auto kept = testing::readPng(folder_ / "reference" / "screen.png");
    ASSERT_TRUE(kept.frame) << kept.error;
    EXPECT_TRUE(*kept.frame == *reference);

    // Once the screen matches again, the picture of the old mismatch is gone.
    EXPECT_TRUE(testing::matchesGolden(*reference, "screen", folders()));
    EXPECT_FALSE(fs::exists(folder_ / "actual" / "screen-ACTUAL.png"));
}

TEST_F(PictureFolder, UpdateModeReplacesTheReference) {
    auto frame = std::make_unique<Framebuffer>();
    ASSERT_TRUE(testing::matchesGolden(*frame, "screen", folders(), testing::GoldenMode::kUpdate));
    frame->fill(colour::kLightMagenta);
    EXPECT_TRUE(testing::matchesGolden(*frame, "screen", folders(), testing::GoldenMode::kUpdate));
    // Comparing without update mode proves that the second picture, not the first, is now stored.
    EXPECT_TRUE(testing::matchesGolden(*frame, "screen", folders()));
}

}  // namespace
}  // namespace zelk
