#pragma once

#include <filesystem>
#include <optional>
#include <string>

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

}  // namespace zelk::testing
