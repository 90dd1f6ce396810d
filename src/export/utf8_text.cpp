#include "export/utf8_text.h"

#include <cstdint>

#include "core/cp437.h"

namespace zelk {

namespace {

constexpr char32_t kBlank = U' ';
constexpr char32_t kLastOneByte = 0x7F;
constexpr char32_t kLastTwoBytes = 0x7FF;
constexpr char32_t kLastThreeBytes = 0xFFFF;
constexpr unsigned kContinuationBits = 6;
constexpr unsigned kContinuationMask = 0x3F;
constexpr unsigned kContinuationMark = 0x80;
constexpr unsigned kTwoByteMark = 0xC0;
constexpr unsigned kThreeByteMark = 0xE0;
constexpr unsigned kFourByteMark = 0xF0;

char byteOf(unsigned value) {
    return static_cast<char>(static_cast<unsigned char>(value));
}

void appendUtf8(std::string& out, char32_t character) {
    const auto value = static_cast<unsigned>(character);
    if (character <= kLastOneByte) {
        out += byteOf(value);
    } else if (character <= kLastTwoBytes) {
        out += byteOf(kTwoByteMark | (value >> kContinuationBits));
        out += byteOf(kContinuationMark | (value & kContinuationMask));
    } else if (character <= kLastThreeBytes) {
        out += byteOf(kThreeByteMark | (value >> (2 * kContinuationBits)));
        out += byteOf(kContinuationMark | ((value >> kContinuationBits) & kContinuationMask));
        out += byteOf(kContinuationMark | (value & kContinuationMask));
    } else {
        out += byteOf(kFourByteMark | (value >> (3 * kContinuationBits)));
        out += byteOf(kContinuationMark | ((value >> (2 * kContinuationBits)) & kContinuationMask));
        out += byteOf(kContinuationMark | ((value >> kContinuationBits) & kContinuationMask));
        out += byteOf(kContinuationMark | (value & kContinuationMask));
    }
}

char32_t shownCharacter(char byte) {
    const char32_t character = cp437ToUnicode(static_cast<std::uint8_t>(byte));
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

std::string escapeHtml(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (const char byte : utf8) {
        const std::string_view reference = htmlReference(static_cast<unsigned char>(byte));
        if (reference.empty()) {
            out += byte;
        } else {
            out += reference;
        }
    }
    return out;
}

}  // namespace zelk
