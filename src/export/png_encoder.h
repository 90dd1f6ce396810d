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

// The screen as a PNG file: its palette the VGA colours the screen holds, exactly, and each
// pixel as few bits as tell them apart (a page of text, black and its ink, takes one bit); the
// texts go into its metadata. Empty when the picture could not be made (a colour index above
// 15); throws std::bad_alloc when memory ran out.
std::string encodePng(const Framebuffer& frame, const std::vector<PngText>& texts);

}  // namespace zelk
