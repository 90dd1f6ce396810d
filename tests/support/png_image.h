#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/display/framebuffer.h"

namespace zelk::testing {

// Writes the screen as a palettised PNG whose 16 entries are the VGA colours, so a picture
// keeps the exact colour indices. Returns an empty text on success, else what went wrong.
std::string writePng(const Framebuffer& frame, const std::filesystem::path& path);

// The result of reading a picture of the screen back into colour indices.
struct PngReadResult {
    std::optional<Framebuffer> frame;  // empty when the picture could not be used
    std::string error;                 // why, when frame is empty
};

// Reads a 640 by 480 PNG (palettised or RGB) and turns each pixel back into its VGA colour
// index. A pixel of any other colour, or another size, makes the picture unusable.
//
// At a scale above 1 the picture is 640 x scale by 480 x scale, each pixel of the screen a
// square of scale by scale pixels of one colour (a screenshot at a higher device pixel ratio);
// a square of mixed colours makes it unusable too.
PngReadResult readPng(const std::filesystem::path& path, int scale = 1);

// A picture of any size reduced to where it is lit: a pixel that is not black. For comparing
// with another renderer's pictures, whose colours are its own.
struct InkPicture {
    int width_px = 0;
    int height_px = 0;
    std::vector<bool> lit;  // row after row; empty when the picture could not be read
    std::string error;      // why, when it could not

    bool litAt(int x_px, int y_px) const {
        return lit[static_cast<std::size_t>(y_px * width_px + x_px)];
    }
};
InkPicture readInk(const std::filesystem::path& path);

}  // namespace zelk::testing
