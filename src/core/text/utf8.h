#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zelk {

// The last code point of ASCII, each of which UTF-8 writes as one byte.
inline constexpr char32_t kLastAscii = 0x7F;

// One character read off the front of UTF-8 text.
struct Utf8Character {
    char32_t code_point = 0;
    std::size_t length = 0;  // bytes it took
};

// The character the text starts with; nothing when its first bytes are no well-formed UTF-8
// character (a stray continuation byte, a sequence cut short, an overlong form, a surrogate,
// a code point past U+10FFFF) or the text is empty.
std::optional<Utf8Character> decodeUtf8(std::string_view text);

// The length of text that arrives in pieces without a character at its end whose last bytes
// have not come yet; all of it when it ends in no such character.
std::size_t utf8LengthOfWhole(std::string_view text);

// Appends the character's UTF-8 form.
void appendUtf8(std::string& out, char32_t code_point);

// Text for a terminal that may come from anywhere (a host's path, a catalogue entry): its
// characters as they are, but control characters (C0, DEL, C1) and bytes of no character,
// which a terminal could take for the start of a command (ESC, CSI), written as \xHH.
std::string safeForTerminal(std::string_view text);

// A host's name, whose bytes need not be UTF-8, as UTF-8 text to show: each well-formed
// character as it stands, and each control character and byte of no character as U+FFFD.
std::string utf8WithReplacements(std::string_view bytes);

}  // namespace zelk
