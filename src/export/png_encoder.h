#pragma once

#include <string>
#include <vector>

#include "core/display/framebuffer.h"

namespace zelk {

// A text of a picture's metadata: a keyword of the PNG format ("Title", "Description") and
// UTF-8 text.
struct PngText {
    std::string keyword;
    std::string text;
};

// The screen as a PNG file: 4 bits a pixel, the 16 VGA colours as its palette, so the
// picture keeps every colour index exactly; the texts go into its metadata. Empty when the
// picture could not be made (a colour index above 15); throws std::bad_alloc when memory ran
// out.
std::string encodePng(const Framebuffer& frame, const std::vector<PngText>& texts);

}  // namespace zelk
