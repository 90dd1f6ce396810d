/*
 * Checks the mapping between code page 437 and Unicode in both directions. Printable codes are
 * compared with iconv, a few PC symbols with fixed characters, and a loop over the nonzero codes
 * proves that no two share a character and that each leads back to itself.
 */
#include "core/text/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <optional>
#include <set>

namespace zelk {
namespace {

// The host's own code page 437 converter, as an independent reading of the printable codes.
char32_t iconvCp437(std::uint8_t code) {
    const iconv_t converter = iconv_open("UTF-32LE", "CP437");
    // A host without this converter gives 0, which makes the comparison fail instead of passing
    // unnoticed.
    if (converter == reinterpret_cast<iconv_t>(-1)) return 0;
    char in[1] = {static_cast<char>(code)};
    unsigned char out[4] = {};
    // iconv moves these pointers and lowers the counts, so the arrays need separate ones.
    char* in_ptr = in;
    char* out_ptr = reinterpret_cast<char*>(out);
    std::size_t in_left = 1;
    std::size_t out_left = sizeof out;
    const std::size_t result = iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left);
    iconv_close(converter);
    // One character fills all four bytes, so any room left means there was no full result.
    if (result == static_cast<std::size_t>(-1) || out_left != 0) return 0;
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

TEST(Cp437, PrintableCodesAgreeWithTheHostConverter) {
    for (int code = 0x20; code <= 0xFF; ++code) {
        if (code == 0x7F) continue;  // the house: a control code to iconv
        SCOPED_TRACE(code);
        EXPECT_EQ(cp437ToUnicode(static_cast<std::uint8_t>(code)),
                  iconvCp437(static_cast<std::uint8_t>(code)));
    }
}

TEST(Cp437, ControlCodesArePcSymbolsAndEveryCodeRoundTrips) {
    EXPECT_EQ(cp437ToUnicode(0x00), U'\0');
    EXPECT_EQ(cp437ToUnicode(0x01), U'\u263A');  // smiling face
    EXPECT_EQ(cp437ToUnicode(0x09), U'\u25CB');  // the tab byte's circle
    EXPECT_EQ(cp437ToUnicode(0x1F), U'\u25BC');
    EXPECT_EQ(cp437ToUnicode(0x7F), U'\u2302');  // house
    std::set<char32_t> seen;
    // Starts at 1 because code 0 gives U+0000, which has no way back.
    for (int code = 1; code <= 0xFF; ++code) {
        SCOPED_TRACE(code);
        const char32_t character = cp437ToUnicode(static_cast<std::uint8_t>(code));
        EXPECT_GE(character, U' ');
        EXPECT_TRUE(seen.insert(character).second) << "two codes for one character";
        EXPECT_EQ(unicodeToCp437(character), code);
    }
    EXPECT_EQ(unicodeToCp437(U'\0'), std::nullopt);
    EXPECT_EQ(unicodeToCp437(U'\u20AC'), std::nullopt);  // the euro sign has no code
}

}  // namespace
}  // namespace zelk
