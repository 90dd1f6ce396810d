// Draws the program's icon with its own code page 437 glyphs and VGA colours, and writes it in
// the hicolor sizes as PNG, plus the same picture as C++ source for the window's icon.
//
// Usage: icon_generator APP_ID ICON_DIR WINDOW_ICON_H WINDOW_ICON_CPP
//
// The icon is a page of the magazine: a box-drawn frame in yellow, the colour of the contents
// menu (double lines from 32 pixels up), around a black screen with a large "Z" in the title's
// light red. Each
// size up to 64 pixels is drawn at its own size, so every line stays one pixel wide and sharp;
// larger sizes are the 64-pixel drawing in whole-number blocks, as the window shows the screen.

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/display/colour.h"
#include "core/display/font.h"
#include "core/display/framebuffer.h"

namespace {

constexpr std::array<int, 7> kIconSizesPx = {16, 24, 32, 48, 64, 128, 256};
// Above this size the drawing is scaled up instead of drawn anew.
constexpr int kLargestDrawnSizePx = 64;
constexpr int kWindowIconSizePx = 64;

constexpr std::uint8_t kFrameColour = zelk::colour::kYellow;
constexpr std::uint8_t kLetterColour = zelk::colour::kLightRed;
constexpr std::uint8_t kPageColour = zelk::colour::kBlack;
constexpr unsigned char kLetterCode = 'Z';

// The page is upright, three units wide to four high, centred in the square.
constexpr int kPageWidthParts = 3;
constexpr int kPageHeightParts = 4;

constexpr int kBytesPerPixel = 4;
constexpr std::uint8_t kOpaque = 0xFF;

// The glyphs of one box-drawing style, and where in its cell each corner glyph draws its
// outermost line, so that the frame's outer edge can be put on a given pixel.
struct FrameStyle {
    unsigned char top_left;
    unsigned char top_right;
    unsigned char bottom_left;
    unsigned char bottom_right;
    unsigned char horizontal;
    unsigned char vertical;
    int left_line_x_px;    // of top_left and bottom_left
    int right_line_x_px;   // of top_right and bottom_right
    int top_line_y_px;     // of top_left and top_right
    int bottom_line_y_px;  // of bottom_left and bottom_right
    int thickness_px;      // from the outer line to the inner one
};

// ┌┐└┘─│: one line through the middle of each cell.
constexpr FrameStyle kSingleFrame = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3, 4, 4, 7, 7, 1};
// ╔╗╚╝═║: two lines, the outer ones at these offsets.
constexpr FrameStyle kDoubleFrame = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA, 3, 5, 6, 8, 3};
// A double frame needs room for its second line and a gap inside it.
constexpr int kSmallestDoubleFramePx = 32;

struct Rectangle {
    int left_px;
    int top_px;
    int right_px;   // inclusive
    int bottom_px;  // inclusive

    bool contains(int x_px, int y_px) const {
        return x_px >= left_px && x_px <= right_px && y_px >= top_px && y_px <= bottom_px;
    }
};

bool inked(const zelk::Glyph& glyph, int row, int column) {
    return (glyph[static_cast<std::size_t>(row)] & (0x80U >> static_cast<unsigned>(column))) != 0;
}

// Draws the set pixels of a glyph, each as a scale by scale block, clipped to a rectangle.
void drawGlyph(zelk::Framebuffer& frame, unsigned char code, int x_px, int y_px,
               std::uint8_t colour, int scale, const Rectangle& clip) {
    const zelk::Glyph& glyph = zelk::fontGlyphs()[code];
    for (int row = 0; row < zelk::kGlyphHeightPx; ++row) {
        for (int column = 0; column < zelk::kGlyphWidthPx; ++column) {
            if (!inked(glyph, row, column)) continue;
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    const int x = x_px + column * scale + dx;
                    const int y = y_px + row * scale + dy;
                    if (clip.contains(x, y)) frame.set(x, y, colour);
                }
            }
        }
    }
}

// The smallest rectangle around the set pixels of a glyph, in its cell.
Rectangle glyphInk(unsigned char code) {
    const zelk::Glyph& glyph = zelk::fontGlyphs()[code];
    Rectangle ink{zelk::kGlyphWidthPx, zelk::kGlyphHeightPx, -1, -1};
    for (int row = 0; row < zelk::kGlyphHeightPx; ++row) {
        for (int column = 0; column < zelk::kGlyphWidthPx; ++column) {
            if (!inked(glyph, row, column)) continue;
            ink = {std::min(ink.left_px, column), std::min(ink.top_px, row),
                   std::max(ink.right_px, column), std::max(ink.bottom_px, row)};
        }
    }
    return ink;
}

// Lays the frame's glyphs so that its outer lines run along the edges of the page: corners
// first, then the straight pieces repeated between them, each clipped so that it never covers
// a corner's join.
void drawFrame(zelk::Framebuffer& frame, const FrameStyle& style, const Rectangle& page) {
    const int left_x = page.left_px - style.left_line_x_px;
    const int right_x = page.right_px - style.right_line_x_px;
    const int top_y = page.top_px - style.top_line_y_px;
    const int bottom_y = page.bottom_px - style.bottom_line_y_px;
    drawGlyph(frame, style.top_left, left_x, top_y, kFrameColour, 1, page);
    drawGlyph(frame, style.top_right, right_x, top_y, kFrameColour, 1, page);
    drawGlyph(frame, style.bottom_left, left_x, bottom_y, kFrameColour, 1, page);
    drawGlyph(frame, style.bottom_right, right_x, bottom_y, kFrameColour, 1, page);

    const Rectangle between_columns{left_x + zelk::kGlyphWidthPx, page.top_px, right_x - 1,
                                    page.bottom_px};
    for (int x = between_columns.left_px; x <= between_columns.right_px; x += zelk::kGlyphWidthPx) {
        drawGlyph(frame, style.horizontal, x, top_y, kFrameColour, 1, between_columns);
        drawGlyph(frame, style.horizontal, x, bottom_y, kFrameColour, 1, between_columns);
    }
    const Rectangle between_rows{page.left_px, top_y + zelk::kGlyphHeightPx, page.right_px,
                                 bottom_y - 1};
    for (int y = between_rows.top_px; y <= between_rows.bottom_px; y += zelk::kGlyphHeightPx) {
        drawGlyph(frame, style.vertical, left_x, y, kFrameColour, 1, between_rows);
        drawGlyph(frame, style.vertical, right_x, y, kFrameColour, 1, between_rows);
    }
}

// One icon drawn at its own size in the framebuffer's top left corner; returns the page, the
// only part that is not transparent.
Rectangle drawIcon(zelk::Framebuffer& frame, int size_px) {
    frame.fill(kPageColour);
    const int page_width_px = size_px * kPageWidthParts / kPageHeightParts;
    const int page_left_px = (size_px - page_width_px) / 2;
    const Rectangle page{page_left_px, 0, page_left_px + page_width_px - 1, size_px - 1};
    const FrameStyle& style = size_px >= kSmallestDoubleFramePx ? kDoubleFrame : kSingleFrame;
    drawFrame(frame, style, page);

    // The letter as large as whole-number blocks allow, with at least a pixel of black
    // between it and the frame's inner line on every side.
    const int room_width_px = page_width_px - 2 * (style.thickness_px + 1);
    const int room_height_px = size_px - 2 * (style.thickness_px + 1);
    const Rectangle ink = glyphInk(kLetterCode);
    const int ink_width = ink.right_px - ink.left_px + 1;
    const int ink_height = ink.bottom_px - ink.top_px + 1;
    const int scale = std::max(1, std::min(room_width_px / ink_width, room_height_px / ink_height));
    const int x_px = page.left_px + (page_width_px - ink_width * scale) / 2 - ink.left_px * scale;
    const int y_px = (size_px - ink_height * scale) / 2 - ink.top_px * scale;
    drawGlyph(frame, kLetterCode, x_px, y_px, kLetterColour, scale, page);
    return page;
}

// The icon at a size as RGBA bytes, row after row.
std::vector<std::uint8_t> iconPixels(zelk::Framebuffer& frame, int size_px) {
    const int scale = size_px > kLargestDrawnSizePx ? size_px / kLargestDrawnSizePx : 1;
    const int drawn_px = size_px / scale;
    const Rectangle page = drawIcon(frame, drawn_px);

    // Starts all transparent; only the page is painted in.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size_px * size_px * kBytesPerPixel));
    for (int y = 0; y < size_px; ++y) {
        for (int x = 0; x < size_px; ++x) {
            const int source_x = x / scale;
            const int source_y = y / scale;
            if (!page.contains(source_x, source_y)) continue;
            const zelk::Rgb rgb = zelk::rgbOf(frame.at(source_x, source_y));
            const auto at = static_cast<std::size_t>((y * size_px + x) * kBytesPerPixel);
            pixels[at] = rgb.red;
            pixels[at + 1] = rgb.green;
            pixels[at + 2] = rgb.blue;
            pixels[at + 3] = kOpaque;
        }
    }
    return pixels;
}

bool writePng(const std::vector<std::uint8_t>& pixels, int size_px,
              const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size_px);
    image.height = static_cast<png_uint_32>(size_px);
    image.format = PNG_FORMAT_RGBA;
    const bool written = png_image_write_to_file(&image, path.c_str(), 0, pixels.data(),
                                                 size_px * kBytesPerPixel, nullptr) != 0;
    if (!written) std::cerr << "icon_generator: " << path << ": " << image.message << "\n";
    png_image_free(&image);
    return written;
}

// The window's icon as a byte array in R, G, B, A order, the layout of SDL_PIXELFORMAT_RGBA32
// on every byte order.
bool writeWindowIcon(const std::vector<std::uint8_t>& pixels, const std::filesystem::path& header,
                     const std::filesystem::path& source) {
    std::ofstream h(header);
    h << "// Generated by tools/icon_generator.cpp. Do not edit.\n"
      << "#pragma once\n\n#include <array>\n#include <cstdint>\n\nnamespace zelk {\n\n"
      << "// The program's icon for its window, " << kWindowIconSizePx << " by "
      << kWindowIconSizePx << " pixels,\n"
      << "// 4 bytes a pixel in R, G, B, A order (SDL_PIXELFORMAT_RGBA32), row after row.\n"
      << "inline constexpr int kWindowIconSizePx = " << kWindowIconSizePx << ";\n"
      << "const std::array<std::uint8_t, " << pixels.size() << ">& windowIconPixels();\n\n"
      << "}  // namespace zelk\n";

    std::ofstream cpp(source);
    cpp << "// Generated by tools/icon_generator.cpp. Do not edit.\n"
        << "#include \"" << header.filename().string() << "\"\n\nnamespace zelk {\n\n"
        << "const std::array<std::uint8_t, " << pixels.size() << ">& windowIconPixels() {\n"
        << "    static const std::array<std::uint8_t, " << pixels.size() << "> kPixels = {{\n";
    const std::size_t row_bytes = static_cast<std::size_t>(kWindowIconSizePx * kBytesPerPixel);
    for (std::size_t at = 0; at < pixels.size(); ++at) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X,", pixels[at]);
        cpp << (at % row_bytes == 0 ? "        " : " ") << byte
            << (at % row_bytes == row_bytes - 1 ? "\n" : "");
    }
    cpp << "    }};\n    return kPixels;\n}\n\n}  // namespace zelk\n";
    return h && cpp;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: icon_generator APP_ID ICON_DIR WINDOW_ICON_H WINDOW_ICON_CPP\n";
        return 2;
    }
    const std::string app_id = argv[1];
    const std::filesystem::path icon_dir = argv[2];
    // Far larger than any icon, and too large for the stack.
    auto frame = std::make_unique<zelk::Framebuffer>();
    for (const int size_px : kIconSizesPx) {
        const std::string size_name = std::to_string(size_px) + "x" + std::to_string(size_px);
        const std::filesystem::path folder = icon_dir / "hicolor" / size_name / "apps";
        std::filesystem::create_directories(folder);
        if (!writePng(iconPixels(*frame, size_px), size_px, folder / (app_id + ".png"))) return 1;
    }
    return writeWindowIcon(iconPixels(*frame, kWindowIconSizePx), argv[3], argv[4]) ? 0 : 1;
}
