#pragma once

#include <string_view>

namespace zelk {

// The web font of the exported pages in WOFF2, as base64 text: the viewer's own 8 by 16
// glyphs of the 256 code page 437 characters, every pixel a square on the pixel grid at 16 px.
// Generated at build time by tools/make_web_font.py.
std::string_view webFontWoff2Base64();

}  // namespace zelk
