/*
 * Turns magazine bytes into UTF-8 for HTML pages and for a search index. Both cp437 functions go
 * byte by byte through shownCharacter, so they agree on what a byte looks like, while cp437ToHtml
 * and escapeHtml share htmlReference and so escape the same four characters. Nothing is kept
 * between calls.
 */
#include "export/utf8_text.h"

#include <cstdint>

#include "core/text/cp437.h"
#include "core/text/utf8.h"

namespace zelk {

namespace {

constexpr char32_t kBlank = U' ';
constexpr std::uint8_t kFirstBoxDrawing = 0xB0;
constexpr std::uint8_t kLastBlock = 0xDF;
constexpr std::uint8_t kSquare = 0xFE;

bool isGraphic(std::uint8_t code) {
    return (code >= kFirstBoxDrawing && code <= kLastBlock) || code == kSquare;
}

char32_t shownCharacter(char byte) {
    const char32_t character = cp437ToUnicode(static_cast<std::uint8_t>(byte));
    // A zero character would put a NUL into the output; the blank keeps one character for the
    // byte.
    return character == 0 ? kBlank : character;
}

std::string_view htmlReference(char32_t character) {
    switch (character) {
        case U'&':
            return "&amp;";
        case U'<':
            return "&lt;";
        case U'>':
            return "&gt;";
        case U'"':
            return "&quot;";
        default:
            // An empty view tells the callers to write the character as it is.
            return {};
    }
}

}  // namespace

std::string cp437ToHtml(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char byte : bytes) {
        const char32_t character = shownCharacter(byte);
        const std::string_view reference = htmlReference(character);
        if (reference.empty()) {
            appendUtf8(out, character);
        } else {
            out += reference;
        }
    }
    return out;
}

std::string cp437ToSearchText(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto code = static_cast<std::uint8_t>(byte);
        appendUtf8(out, isGraphic(code) ? kBlank : shownCharacter(byte));
    }
    return out;
}

std::string escapeHtml(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (const char byte : utf8) {
        // Single bytes are enough here: in UTF-8 each byte of a multi-byte character is 80h or
        // above, so none can equal an ASCII & or <.
        const std::string_view reference = htmlReference(static_cast<unsigned char>(byte));
        if (reference.empty()) {
            out += byte;
        } else {
            out += reference;
        }
    }
    return out;
}

std::string counted(std::size_t count, std::string_view noun) {
    // The plural only adds an s, so the noun must take one; zero gets it too, as in "0 issues".
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

}  // namespace zelk
