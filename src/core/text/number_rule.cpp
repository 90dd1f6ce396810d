#include "core/text/number_rule.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace zelk {

namespace {

constexpr int kHexadecimal = 16;
constexpr int kOctal = 8;
constexpr int kBinary = 2;
constexpr std::uint32_t kLargestWord = 0xFFFF;
constexpr std::uint32_t kWordSpan = 0x10000;
constexpr std::uint32_t kSignBit = 0x8000;
// A line holds at most 32,750 digits, so no mantissa moves the decimal point further than
// this; a larger exponent cannot change whether the value overflows or vanishes.
constexpr long kExponentLimit = 100000;
constexpr int kDecimal = 10;

// Blanks, tabs and line feeds before the number are skipped.
bool isLeadingSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

// The digit's value in bases up to 16; kHexadecimal for a character that is no digit.
int digitValue(char c) {
    if (isDecimalDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + kDecimal;
    if (c >= 'a' && c <= 'f') return c - 'a' + kDecimal;
    return kHexadecimal;
}

int baseOfLetter(char c) {
    switch (c) {
        case 'H':
        case 'h':
            return kHexadecimal;
        case 'O':
        case 'o':
        case 'Q':
        case 'q':
            return kOctal;
        case 'B':
        case 'b':
            return kBinary;
        default:
            return 0;
    }
}

// The text after an ampersand: a base letter (or, without one, octal digits straight away),
// then digits read as a signed 16-bit word.
float basedValue(std::string_view text) {
    std::size_t at = 0;
    int base = kOctal;
    if (!text.empty()) {
        if (const int lettered = baseOfLetter(text.front()); lettered != 0) {
            base = lettered;
            ++at;
        }
    }
    std::uint32_t value = 0;
    bool any_digit = false;
    bool too_wide = false;
    for (; at < text.size() && digitValue(text[at]) < base; ++at) {
        any_digit = true;
        if (!too_wide) {
            value = value * static_cast<std::uint32_t>(base) +
                    static_cast<std::uint32_t>(digitValue(text[at]));
            too_wide = value > kLargestWord;
        }
    }
    if (!any_digit || too_wide) return 0.0f;
    const auto word = static_cast<std::int32_t>(value >= kSignBit ? value - kWordSpan : value);
    return static_cast<float>(word);
}

// An optional sign, digits with at most one point, and an optional exponent (E, e, D or d,
// an optional sign, digits); reading stops at the first character that does not fit.
float decimalValue(std::string_view text) {
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    std::string whole_digits;
    std::string fraction_digits;
    for (; at < text.size() && isDecimalDigit(text[at]); ++at) whole_digits.push_back(text[at]);
    if (at < text.size() && text[at] == '.') {
        ++at;
        for (; at < text.size() && isDecimalDigit(text[at]); ++at) {
            fraction_digits.push_back(text[at]);
        }
    }
    if (whole_digits.empty() && fraction_digits.empty()) return 0.0f;

    long exponent = 0;
    if (at < text.size() &&
        (text[at] == 'E' || text[at] == 'e' || text[at] == 'D' || text[at] == 'd')) {
        std::size_t digits_at = at + 1;
        bool negative_exponent = false;
        if (digits_at < text.size() && (text[digits_at] == '+' || text[digits_at] == '-')) {
            negative_exponent = text[digits_at] == '-';
            ++digits_at;
        }
        // Without a digit the letter is not part of the number, and the value stands as read.
        for (; digits_at < text.size() && isDecimalDigit(text[digits_at]); ++digits_at) {
            if (exponent < kExponentLimit) exponent = exponent * kDecimal + (text[digits_at] - '0');
        }
        if (negative_exponent) exponent = -exponent;
    }

    // The digits are rounded to single precision once, straight from the decimal text.
    std::string plain = negative ? "-" : "";
    plain += whole_digits.empty() ? "0" : whole_digits;
    plain += '.';
    plain += fraction_digits;
    plain += 'e';
    plain += std::to_string(exponent);
    // strtof rounds correctly and gives an infinity for a value too large for single
    // precision (a count that no catalogue can satisfy) and zero, with its sign, for one too
    // small; the C locale holds, since the program never sets another.
    return std::strtof(plain.c_str(), nullptr);
}

}  // namespace

float numberValue(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && isLeadingSpace(text[start])) ++start;
    const std::string_view number = text.substr(start);
    if (!number.empty() && number.front() == '&') return basedValue(number.substr(1));
    return decimalValue(number);
}

}  // namespace zelk
