// The page pictures: every pixel's colour exactly, in as few bits a pixel as its colours need.
#include "export/png_encoder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/display/colour.h"
#include "export/screen_lines.h"
#include "support/png_image.h"
#include "support/temp_folder.h"

namespace zelk {
namespace {

struct Decoded {
    int bit_depth = 0;
    int palette_colours = 0;
    testing::PngReadResult pixels;
};

// Reads the same file twice: the helper gives the pixels, then libpng is asked directly for the
// bit depth and palette size as stored. Each call overwrites the one scratch picture.
Decoded decode(const std::string& png, const testing::TempFolder& scratch) {
    Decoded decoded;
    scratch.writeFile("picture.png", png);
    decoded.pixels = testing::readPng(scratch / "picture.png");
    std::FILE* file = std::fopen((scratch / "picture.png").c_str(), "rb");
    png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(reader);
    png_init_io(reader, file);
    // Reads only the chunks ahead of the pixel data, which is enough, as the palette has to come
    // before it.
    png_read_info(reader, info);
    decoded.bit_depth = png_get_bit_depth(reader, info);
    png_colorp palette = nullptr;
    // The palette stays owned by the info structure, so only its count is kept. Without a palette
    // the count remains 0.
    png_get_PLTE(reader, info, &palette, &decoded.palette_colours);
    png_destroy_read_struct(&reader, &info, nullptr);
    std::fclose(file);
    return decoded;
}

// Frames of so many colours, at random places from a fixed seed, and a page of text.
TEST(PngEncoder, KeepsEveryPixelInTheFewestBitsItsColoursNeed) {
    struct Case {
        int colours;
        int bit_depth;
    };
    // A depth of n bits holds 2^n colours, and a PNG palette allows 1, 2, 4 or 8 bits. So 3
    // colours need 2 bits, and 5 go straight to 4.
    const Case cases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 4}, {16, 4}};
    testing::TempFolder scratch;
    // One generator serves all the cases in turn, so adding or reordering a case changes the
    // frames of those after it.
    std::mt19937 random(1234);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.colours << " colours, seed 1234");
        std::vector<std::uint8_t> chosen;
        for (int colour = 0; colour < colour::kCount; ++colour) {
            chosen.push_back(static_cast<std::uint8_t>(colour));
        }
        std::shuffle(chosen.begin(), chosen.end(), random);
        // Cutting a shuffled list of all the codes leaves distinct colours that need not be 0, 1,
        // 2 and so on, so a palette index mistaken for a colour code would show up.
        chosen.resize(static_cast<std::size_t>(c.colours));
        Framebuffer frame;
        std::uniform_int_distribution<std::size_t> pick(0, chosen.size() - 1);
        for (int y = 0; y < Framebuffer::kHeightPx; ++y) {
            for (int x = 0; x < Framebuffer::kWidthPx; ++x) frame.set(x, y, chosen[pick(random)]);
        }
        const Decoded decoded = decode(encodePng(frame, {}), scratch);
        ASSERT_TRUE(decoded.pixels.frame) << decoded.pixels.error;
        EXPECT_TRUE(*decoded.pixels.frame == frame);
        EXPECT_EQ(decoded.bit_depth, c.bit_depth);
        // Relies on the random fill having used each chosen colour at least once, which a whole
        // frame of pixels makes practically certain.
        EXPECT_EQ(decoded.palette_colours, c.colours);
    }
    ScreenLines page;
    page.add(colour::kYellow, "A page of text in one ink, \xDB\xB0 and all.");
    const Framebuffer text = page.draw();
    const Decoded decoded = decode(encodePng(text, {{"Title", "page"}}), scratch);
    ASSERT_TRUE(decoded.pixels.frame) << decoded.pixels.error;
    EXPECT_TRUE(*decoded.pixels.frame == text);
    // One ink on its background is two colours, hence a single bit.
    EXPECT_EQ(decoded.bit_depth, 1);
}

TEST(PngEncoder, APixelOfNoVgaColourMakesNoPicture) {
    Framebuffer frame;
    // Valid codes end at kCount - 1, so this is the first one out of range, and a single such
    // pixel is enough to give an empty result.
    frame.set(639, 479, colour::kCount);
    EXPECT_EQ(encodePng(frame, {}), "");
}

}  // namespace
}  // namespace zelk
