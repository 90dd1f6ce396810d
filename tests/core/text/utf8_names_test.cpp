// Host names in UTF-8 are matched by their code page 437 form: only a name that is valid UTF-8
// and whose every character the code page has gets one.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/text/cp437.h"

namespace zelk {
namespace {

TEST(Utf8Names, OnlyValidUtf8OfCodePage437CharactersHasACodePage437Form) {
    struct Case {
        const char* label;
        std::string utf8;
        std::optional<std::string> cp437;
    };
    const Case cases[] = {
        {"ASCII as it is", "View.Dat", "View.Dat"},
        {"controls stay bytes", "\x01\x7F", "\x01\x7F"},
        {"accented letters", "Téléphone", "T\x82l\x82phone"},
        {"capital and small umlauts", "Ölmühle", "\x99lm\x81hle"},
        {"a PC symbol", "\u263A", "\x01"},
        {"no-break space, the last code", "\u00A0", "\xFF"},
        {"the empty name", "", ""},
        {"a letter the code page lacks", "È", std::nullopt},
        {"a character beyond the first plane", "\xF0\x9F\x98\x80", std::nullopt},
        {"Latin-1, not UTF-8", "caf\xE9", std::nullopt},
        {"a lone continuation byte", "\xBC", std::nullopt},
        {"cut short", "F\xC3", std::nullopt},
        {"overlong slash", "\xC0\xAF", std::nullopt},
        {"overlong three-byte form", "\xE0\x81\x81", std::nullopt},
        {"a surrogate", "\xED\xA0\x80", std::nullopt},
        {"past the last code point", "\xF4\x90\x80\x80", std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        EXPECT_EQ(utf8ToCp437(test.utf8), test.cp437);
    }
}

}  // namespace
}  // namespace zelk
