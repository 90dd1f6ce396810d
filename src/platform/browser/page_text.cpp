#include "platform/browser/page_text.h"

#include <cstddef>
#include <cstdint>

#include "core/input/key_mapping.h"
#include "core/text/cp437.h"
#include "core/text/utf8.h"

namespace zelk {
namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kFormFeed = '\f';
constexpr std::uint8_t kFirstPrintable = 0x20;

bool isContinuationByte(char c) {
    return (static_cast<std::uint8_t>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string startScreenText(std::string_view bytes) {
    std::string utf8;
    for (const char c : bytes) {
        if (c == kLineFeed) {
            utf8 += kLineFeed;
        } else if (c != '\0') {
            appendUtf8(utf8, cp437ToUnicode(static_cast<std::uint8_t>(c)));
        }
    }
    return utf8;
}

std::string screenText(const CellGrid& cells) {
    std::string text;
    for (int row = 0; row < kCellRows; ++row) {
        std::string codes;
        for (int column = 0; column < kCellColumns; ++column) {
            codes += static_cast<char>(cells[cellIndex(row, column)].code);
        }
        codes.erase(codes.find_last_not_of(std::string_view("\0 ", 2)) + 1);
        text += cp437ToUtf8(codes);
        text += kLineFeed;
    }
    return text;
}

std::string printedText(std::string_view bytes) {
    std::string utf8;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        const auto code = static_cast<std::uint8_t>(c);
        if (c == kCarriageReturn) {
            // A CR LF pair is one line end; a CR alone returns the carriage and ends the line
            // as far as a page of text can show it.
            if (i + 1 < bytes.size() && bytes[i + 1] == kLineFeed) ++i;
            utf8 += kLineFeed;
        } else if (c == kLineFeed || c == kFormFeed) {
            utf8 += c;
        } else if (code >= kFirstPrintable) {
            appendUtf8(utf8, cp437ToUnicode(code));
        }
    }
    return utf8;
}

// The typed-text rule of the keyboard drops what has no code page 437 form: the name survives
// only when no character was dropped.
std::optional<std::string> cp437Name(std::string_view utf8) {
    std::size_t characters = 0;
    for (const char c : utf8) {
        if (!isContinuationByte(c)) ++characters;
    }
    std::string name;
    for (const KeyPress key : keyPressesForText(utf8)) {
        name += static_cast<char>(key.firstCode());
    }
    if (name.size() != characters) return std::nullopt;
    return name;
}

}  // namespace zelk
