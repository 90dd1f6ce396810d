#pragma once

#include <string>
#include <string_view>

namespace zelk {

// The text a screen shows for these bytes, in UTF-8: each byte as the character of its glyph
// in code page 437, the PC symbols of codes 1 to 31 and 127 included. Code 0 shows a blank
// cell and becomes a blank, since no text file or page may hold a NUL.
std::string cp437ToUtf8(std::string_view bytes);

// The same, with the characters that mark up HTML (&, <, >, ") written as references.
std::string cp437ToHtml(std::string_view bytes);

// UTF-8 text, already converted, with the same references.
std::string escapeHtml(std::string_view utf8);

}  // namespace zelk
