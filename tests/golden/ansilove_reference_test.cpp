// The viewer's glyphs against the renderer that code page 437 archives use for their pictures:
// Debian's `ansilove`, drawing with its default font, the IBM PC's VGA 8x16 set. Its pictures
// are the reference, never the viewer's own output.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/display/font.h"
#include "core/display/framebuffer.h"
#include "support/file_bytes.h"
#include "support/png_image.h"
#include "support/scripted_run.h"
#include "support/temp_folder.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;

constexpr int kCodes = 256;
constexpr int kCellsPerRow = 32;  // 8 rows of cells: the whole set, no partial row
constexpr char kGreyOnBlack = 0x07;
constexpr int kPageLines = 24;
constexpr int kPageColumns = 80;
constexpr int kFirstPageRow = 1;  // the pager's first text row

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// Runs ansilove on a file of the folder; its picture read back as lit pixels.
testing::InkPicture drawWithAnsilove(const testing::TempFolder& folder, std::string_view input,
                                     std::string_view options) {
    const std::string picture = folder / "picture.png";
    const std::string command = "ansilove " + std::string(options) + " -o " + quoted(picture) +
                                " " + quoted(folder / input) + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        testing::InkPicture failed;
        failed.error = "ansilove failed: " + command;
        return failed;
    }
    return testing::readInk(picture);
}

// The pixel rows of one cell of a picture, as glyph rows (leftmost pixel in the top bit).
Glyph cellOf(const testing::InkPicture& picture, int column, int row) {
    Glyph glyph{};
    for (int y = 0; y < kGlyphHeightPx; ++y) {
        for (int x = 0; x < kGlyphWidthPx; ++x) {
            if (picture.litAt(column * kGlyphWidthPx + x, row * kGlyphHeightPx + y))
                glyph[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80 >> x);
        }
    }
    return glyph;
}

// The viewer's screen cell as glyph rows: lit where the pixel is not the background.
Glyph cellOf(const Framebuffer& screen, int column, int row) {
    Glyph glyph{};
    for (int y = 0; y < kGlyphHeightPx; ++y) {
        for (int x = 0; x < kGlyphWidthPx; ++x) {
            if (screen.at(column * kGlyphWidthPx + x, row * kGlyphHeightPx + y) != 0)
                glyph[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80 >> x);
        }
    }
    return glyph;
}

std::string rowsInHex(const Glyph& glyph) {
    std::ostringstream text;
    text << std::hex;
    for (const std::uint8_t bits : glyph) text << ' ' << static_cast<int>(bits);
    return text.str();
}

// Binary mode draws every byte as its glyph, the control codes too, so the 256 codes as
// (character, attribute) pairs give the whole set.
TEST(AnsiloveReference, EveryGlyphIsTheVgaFontsBitForBit) {
    testing::TempFolder folder("ansilove");
    std::string cells;
    for (int code = 0; code < kCodes; ++code) {
        cells += static_cast<char>(code);
        cells += kGreyOnBlack;
    }
    std::ofstream(folder / "codes.bin", std::ios::binary) << cells;

    const testing::InkPicture picture =
        drawWithAnsilove(folder, "codes.bin", "-t bin -b 8 -c " + std::to_string(kCellsPerRow));
    ASSERT_TRUE(picture.error.empty()) << picture.error;
    ASSERT_EQ(picture.width_px, kCellsPerRow * kGlyphWidthPx);
    ASSERT_EQ(picture.height_px, kCodes / kCellsPerRow * kGlyphHeightPx);
    for (int code = 0; code < kCodes; ++code) {
        const Glyph reference = cellOf(picture, code % kCellsPerRow, code / kCellsPerRow);
        const Glyph& ours = fontGlyphs()[static_cast<std::size_t>(code)];
        ASSERT_EQ(ours, reference) << "first glyph that differs: code " << code << ", ours"
                                   << rowsInHex(ours) << ", ansilove's" << rowsInHex(reference);
    }
}

// The art corner's first page: its 24 lines as ansilove lays out plain text, cell for cell
// against the viewer's screen. Colours are each renderer's own; only where ink is counts.
TEST(AnsiloveReference, TheArtCornersPageIsAnsilovesCellForCell) {
    const fs::path article = fs::path(ZELK_SOURCE_DIR) / "examples" / "magazine" / "BOXART.TXT";
    const std::string text = testing::fileBytes(article);
    std::string first_lines;
    std::size_t from = 0;
    for (int line = 0; line < kPageLines; ++line) {
        const std::size_t end = text.find("\r\n", from);
        ASSERT_NE(end, std::string::npos) << "the art corner has fewer lines than a page";
        first_lines += text.substr(from, end - from + 2);
        from = end + 2;
    }
    testing::TempFolder folder("ansilove");
    std::ofstream(folder / "page.txt", std::ios::binary) << first_lines;
    const testing::InkPicture picture =
        drawWithAnsilove(folder, "page.txt", "-t ans -b 8 -c " + std::to_string(kPageColumns));
    ASSERT_TRUE(picture.error.empty()) << picture.error;
    ASSERT_EQ(picture.width_px, kPageColumns * kGlyphWidthPx);
    ASSERT_GE(picture.height_px, kPageLines * kGlyphHeightPx);

    testing::ScriptedRun run(testing::Files::kOnTheHost);
    run.toTheMenu(article.parent_path().string() + "/").down().down().enter();
    const Framebuffer& screen = run.screenWhenWaiting();
    for (int line = 0; line < kPageLines; ++line) {
        for (int column = 0; column < kPageColumns; ++column) {
            const Glyph ours = cellOf(screen, column, kFirstPageRow - 1 + line);
            const Glyph reference = cellOf(picture, column, line);
            ASSERT_EQ(ours, reference)
                << "first cell that differs: line " << line + 1 << ", column " << column + 1
                << ", ours" << rowsInHex(ours) << ", ansilove's" << rowsInHex(reference);
        }
    }
}

}  // namespace
}  // namespace zelk
