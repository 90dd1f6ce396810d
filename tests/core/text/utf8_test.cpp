#include "core/text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelk {
namespace {

TEST(Utf8, OnlyWellFormedCharactersDecode) {
    struct Case {
        std::string bytes;
        char32_t code_point;  // 0: no character
        std::size_t length;
    };
    const std::vector<Case> cases = {
        {"A", U'A', 1},
        {"\xc3\xa9", U'é', 2},
        {"\xe2\x95\x94", U'╔', 3},
        {"\xf0\x9f\x98\x80", U'\U0001F600', 4},
        {"\x7f", 0x7F, 1},
        {"\xc3\xa9tail", U'é', 2},   // only the first character
        {"\xc0\x80", 0, 0},          // an overlong NUL
        {"\xe0\x80\xaf", 0, 0},      // an overlong slash
        {"\xed\xa0\x80", 0, 0},      // a surrogate
        {"\xf4\x90\x80\x80", 0, 0},  // past U+10FFFF
        {"\xc3", 0, 0},              // cut short
        {"\xe2\x95", 0, 0},
        {"\xa9", 0, 0},  // a continuation byte alone
        {"\xc3(", 0, 0},
        {"\xf8\x88\x80\x80\x80", 0, 0},
        {"", 0, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::PrintToString(test.bytes));
        const auto decoded = decodeUtf8(test.bytes);
        if (test.length == 0) {
            EXPECT_FALSE(decoded);
            continue;
        }
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->code_point, test.code_point);
        EXPECT_EQ(decoded->length, test.length);
    }
}

TEST(Utf8, EveryFormLengthEncodesAndDecodesBack) {
    for (const char32_t code_point : {U'\0', U'A', U'\x7f', U'\x80', U'é', U'\x7ff', U'\x800', U'☺',
                                      U'\xffff', U'\x10000', U'\U0010FFFF'}) {
        SCOPED_TRACE(static_cast<std::uint32_t>(code_point));
        std::string bytes;
        appendUtf8(bytes, code_point);
        const auto decoded = decodeUtf8(bytes);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->code_point, code_point);
        EXPECT_EQ(decoded->length, bytes.size());
    }
}

// Text that comes in pieces keeps back a character cut short at its end, and only that: a stray
// continuation byte or a byte that starts no form is no character still to be completed.
TEST(Utf8, TextInPiecesKeepsBackOnlyACharacterCutShortAtItsEnd) {
    struct Case {
        std::string bytes;
        std::size_t whole;
    };
    const std::vector<Case> cases = {
        {"", 0},         {"abc", 3},           {"a\xc3", 1},        {"a\xc3\xa9", 3},
        {"\xe2\x95", 0}, {"x\xe2\x95\x94", 4}, {"\xf0\x9f\x98", 0}, {"\xf0\x9f\x98\x80", 4},
        {"a\x80", 2},    {"a\xf8", 2},         {"\xe2\xf8", 2},     {"\x80\x80\x80", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(utf8LengthOfWhole(c.bytes), c.whole);
    }
}

// What could start a command on a terminal never reaches it as it is.
TEST(Utf8, TextForATerminalHasItsControlsAndBrokenBytesEscaped) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"examples/magazine", "examples/magazine"},
        {"T\xc3\xa9l\xc3\xa9"
         "chargements/F\xc3\xbcr",
         "T\xc3\xa9l\xc3\xa9"
         "chargements/F\xc3\xbcr"},
        {"a\x1b[2Jb", "a\\x1B[2Jb"},  // ESC
        {"a\x9b"
         "2Jb",
         "a\\x9B2Jb"},  // CSI as one byte, no character
        {"a\xc2\x9b"
         "2J",
         "a\\xC2\\x9B2J"},  // CSI as a character
        {"tab\there\x7f", "tab\\x09here\\x7F"},
        {"cut \xc3", "cut \\xC3"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::PrintToString(test.text));
        EXPECT_EQ(safeForTerminal(test.text), test.shown);
    }
}

}  // namespace
}  // namespace zelk
