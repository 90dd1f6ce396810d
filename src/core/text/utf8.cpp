/*
 * Reads and writes UTF-8 one character at a time, driven by one table of the four forms, so that
 * decoding, encoding and the test for a cut-off end agree on lengths. decodeUtf8 is the strict
 * reader. The two display functions loop on it, copying what it accepts and putting a substitute
 * for control characters and malformed bytes. Each round of those loops removes at least one byte,
 * so they end on whatever input they get.
 */
#include "core/text/utf8.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace zelk {

namespace {

constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstPrintable = 0x20;
constexpr char32_t kDelete = 0x7F;
constexpr char32_t kFirstAfterC1Controls = 0xA0;
constexpr std::uint8_t kContinuationMarkMask = 0xC0;
constexpr std::uint8_t kContinuationMark = 0x80;
constexpr std::uint8_t kContinuationBits = 0x3F;
constexpr int kBitsPerContinuation = 6;
constexpr char32_t kReplacementCharacter = 0xFFFD;

// A row of kForms. The row's index plus one is the form's length in bytes, so the order of the
// rows matters.
struct Form {
    std::uint8_t lead_marker_mask;  // the lead byte's bits that say how long the form is
    std::uint8_t lead_marker;
    char32_t smallest;  // anything below needs fewer bytes: an overlong form
    char32_t largest;
};

// By length, from one byte to four.
constexpr std::array<Form, 4> kForms = {{
    {0x80, 0x00, 0x00, kLastAscii},
    {0xE0, 0xC0, 0x80, 0x7FF},
    {0xF0, 0xE0, 0x800, 0xFFFF},
    {0xF8, 0xF0, 0x10000, kLastCodePoint},
}};

bool isContinuation(std::uint8_t byte) {
    return (byte & kContinuationMarkMask) == kContinuationMark;
}

// The bytes of the form that starts with this byte; 1 for a byte that leads none, which no
// later byte can complete.
std::size_t formLength(std::uint8_t lead) {
    for (std::size_t index = 0; index < kForms.size(); ++index) {
        if ((lead & kForms[index].lead_marker_mask) == kForms[index].lead_marker) return index + 1;
    }
    return 1;
}

// Characters a terminal or a title bar could act on or show as nothing: C0, DEL and C1.
bool isControl(char32_t code_point) {
    return code_point < kFirstPrintable ||
           (code_point >= kDelete && code_point < kFirstAfterC1Controls);
}

}  // namespace

std::optional<Utf8Character> decodeUtf8(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto lead = static_cast<std::uint8_t>(text.front());
    for (std::size_t index = 0; index < kForms.size(); ++index) {
        const Form& form = kForms[index];
        if ((lead & form.lead_marker_mask) != form.lead_marker) continue;
        const std::size_t length = index + 1;
        if (length > text.size()) return std::nullopt;
        // Keeps only the lead's own value bits. For the bytes E2 82 AC the lead leaves 0x02, the
        // next byte makes it 0x82 and the last makes it 0x20AC.
        char32_t code_point = lead & static_cast<std::uint8_t>(~form.lead_marker_mask);
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<std::uint8_t>(text[i]);
            if (!isContinuation(next)) return std::nullopt;
            code_point = (code_point << kBitsPerContinuation) | (next & kContinuationBits);
        }
        // The bit patterns alone would let these through, so they are tested on the finished
        // value: C0 80 comes out as 0, below the two-byte form's smallest value of 0x80, and is
        // refused.
        if (code_point < form.smallest || code_point > form.largest ||
            (code_point >= kFirstSurrogate && code_point <= kLastSurrogate)) {
            return std::nullopt;
        }
        return Utf8Character{code_point, length};
    }
    return std::nullopt;  // a continuation byte, or a byte that leads no form
}

std::size_t utf8LengthOfWhole(std::string_view text) {
    // Looks back three bytes at most, since a four-byte form cut short has no more than that. With
    // "a" and then E2 82, the second step back meets E2, which needs three bytes but has two, so
    // the result is 1.
    for (std::size_t back = 1; back < kForms.size() && back <= text.size(); ++back) {
        const auto byte = static_cast<std::uint8_t>(text[text.size() - back]);
        if (isContinuation(byte)) continue;
        return formLength(byte) > back ? text.size() - back : text.size();
    }
    return text.size();
}

void appendUtf8(std::string& out, char32_t code_point) {
    if (code_point <= kLastAscii) {
        out += static_cast<char>(code_point);
        return;
    }
    std::size_t length = 2;
    while (length < kForms.size() && code_point > kForms[length - 1].largest) ++length;
    const Form& form = kForms[length - 1];
    std::array<char, 4> bytes{};
    // Fills the bytes from the last to the second, taking six low bits for each; what is left goes
    // into the lead. U+00E9 gives A9 first, then C3.
    for (std::size_t i = length - 1; i > 0; --i) {
        bytes[i] = static_cast<char>(kContinuationMark | (code_point & kContinuationBits));
        code_point >>= kBitsPerContinuation;
    }
    bytes[0] = static_cast<char>(form.lead_marker | code_point);
    out.append(bytes.data(), length);
}

std::string safeForTerminal(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    const auto escape = [&shown](unsigned char byte) {
        // Holds a backslash, the x, two digits and the closing NUL.
        std::array<char, 5> code{};
        std::snprintf(code.data(), code.size(), "\\x%02X", byte);
        shown += code.data();
    };
    while (!text.empty()) {
        const auto character = decodeUtf8(text);
        if (!character || isControl(character->code_point)) {
            // Takes one byte even when a control character has two: C2 9B is written as \xC2, and
            // the 9B, now a stray continuation byte, follows as \x9B in the next round.
            escape(static_cast<unsigned char>(text.front()));
            text.remove_prefix(1);
            continue;
        }
        shown += text.substr(0, character->length);
        text.remove_prefix(character->length);
    }
    return shown;
}

std::string utf8WithReplacements(std::string_view bytes) {
    std::string shown;
    shown.reserve(bytes.size());
    while (!bytes.empty()) {
        const auto character = decodeUtf8(bytes);
        if (!character || isControl(character->code_point)) {
            appendUtf8(shown, kReplacementCharacter);
            // A control character goes as a whole, so C2 9B becomes one mark, while a malformed
            // sequence loses one byte and is tried again from the next.
            bytes.remove_prefix(character ? character->length : 1);
            continue;
        }
        shown += bytes.substr(0, character->length);
        bytes.remove_prefix(character->length);
    }
    return shown;
}

}  // namespace zelk
