#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelk {

// The PC character set: code 0 to 255 and the Unicode character whose picture it shows.
// Codes 1 to 31 and 127 are the PC's symbols (smileys, card suits, arrows, the house), not
// control characters, since the screen draws every byte as a glyph.
char32_t cp437ToUnicode(std::uint8_t code);

// The code whose glyph shows this character, if there is one. Code 0 is never returned.
std::optional<std::uint8_t> unicodeToCp437(char32_t character);

// A UTF-8 text in code page 437, one byte a character; nothing when the text is not valid
// UTF-8 or holds a character the code page lacks. ASCII stays as it is, controls included, so
// that a name keeps its bytes wherever the two agree.
std::optional<std::string> utf8ToCp437(std::string_view utf8);

// A UTF-8 text as far as code page 437 can show it: each character that has a code as that
// code, every other character and every byte of no character as missing.
std::string utf8ToCp437Lossy(std::string_view utf8, char missing);

// The text a screen shows for these bytes, in UTF-8: each byte as the character of its glyph in
// code page 437, the PC symbols of codes 1 to 31 and 127 included. Code 0 shows a blank cell
// and becomes a blank, since no text, title or page may hold a NUL.
std::string cp437ToUtf8(std::string_view cp437);

}  // namespace zelk
