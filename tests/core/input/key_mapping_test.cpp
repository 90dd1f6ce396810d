/*
 * Checks the two ways in which host keyboard events become PC key presses. keyPressForKeyDown
 * turns a key and its modifiers into a character code, an extended code or no key at all, and
 * keyDownSuppressesText tells whether the text typed by the same key must be dropped.
 * keyPressesForText turns typed UTF-8 into code page 437 codes. Most cases sit in tables, and the
 * last test sends codes 1 to 255 through Unicode and UTF-8 and expects each one back.
 */
#include "core/input/key_mapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/cp437.h"

namespace zelk {
namespace {

KeyModifiers withShift() {
    KeyModifiers modifiers;
    modifiers.shift = true;
    return modifiers;
}
KeyModifiers withCtrl() {
    KeyModifiers modifiers;
    modifiers.ctrl = true;
    return modifiers;
}
// Sets the left Alt key only. The right one is AltGr and behaves differently: left Alt with q
// gives extended 16, AltGr with q gives no key.
KeyModifiers withAlt() {
    KeyModifiers modifiers;
    modifiers.left_alt = true;
    return modifiers;
}
KeyModifiers withAltGr() {
    KeyModifiers modifiers;
    modifiers.right_alt = true;
    return modifiers;
}

HostKeyDown press(HostKey key, KeyModifiers modifiers = {}) {
    return HostKeyDown{key, 0, modifiers, false};
}
// Shift+A is passed as a small a with the shift modifier. The last flag stays false here, so a
// plain letter gives no key because of its kind, not because of that flag.
HostKeyDown pressCharacter(char32_t character, KeyModifiers modifiers = {}) {
    return HostKeyDown{HostKey::kCharacter, character, modifiers, false};
}
// A key for which the host types text too, such as a keypad digit with Num Lock on.
HostKeyDown pressTyping(HostKey key, KeyModifiers modifiers = {}) {
    return HostKeyDown{key, 0, modifiers, true};
}

// Turns a result into text so that a failed comparison shows readable codes. A missing key becomes
// "no key", and an extended key has a second number after a comma, so character 16 and extended 16
// never look equal.
std::string describe(const std::optional<KeyPress>& key) {
    if (!key) return "no key";
    std::string text = std::to_string(key->firstCode());
    if (key->isExtended()) text += "," + std::to_string(key->lastCode());
    return text;
}

struct KeyDownCase {
    const char* name;
    HostKeyDown key_down;
    // Empty when the key down must give no key, as for a letter that arrives as text instead.
    std::optional<KeyPress> expected;
};

TEST(KeyMapping, KeyDownsGiveTheirPcCodes) {
    // Ctrl with a letter gives its place in the alphabet, from 1 for a to 26 for z. Alt with a
    // letter follows the keyboard rows, and the cases take the ends of each: Q to P is 16 to 25, A
    // to L is 30 to 38, Z to M is 44 to 50. Alt with a digit runs from 120 for 1 to 129 for 0,
    // since 0 comes last in its row. A keypad digit that also types text gives no key, or it would
    // count twice; Enter ignores that flag.
    const std::vector<KeyDownCase> cases = {
        {"Enter", press(HostKey::kEnter), KeyPress::character(key::kEnter)},
        {"keypad Enter", press(HostKey::kKeypadEnter), KeyPress::character(key::kEnter)},
        {"Backspace", press(HostKey::kBackspace), KeyPress::character(key::kBackspace)},
        {"Tab", press(HostKey::kTab), KeyPress::character(key::kTab)},
        {"Shift+Tab", press(HostKey::kTab, withShift()), KeyPress::extended(15)},
        {"Esc", press(HostKey::kEscape), KeyPress::character(key::kEscape)},
        {"Up", press(HostKey::kUp), KeyPress::extended(scan::kUp)},
        {"Down", press(HostKey::kDown), KeyPress::extended(scan::kDown)},
        {"Left", press(HostKey::kLeft), KeyPress::extended(scan::kLeft)},
        {"Right", press(HostKey::kRight), KeyPress::extended(scan::kRight)},
        {"Home", press(HostKey::kHome), KeyPress::extended(scan::kHome)},
        {"End", press(HostKey::kEnd), KeyPress::extended(scan::kEnd)},
        {"Page Up", press(HostKey::kPageUp), KeyPress::extended(scan::kPageUp)},
        {"Page Down", press(HostKey::kPageDown), KeyPress::extended(scan::kPageDown)},
        {"Insert", press(HostKey::kInsert), KeyPress::extended(scan::kInsert)},
        {"Delete", press(HostKey::kDelete), KeyPress::extended(scan::kDelete)},
        {"Shift+Up is still Up", press(HostKey::kUp, withShift()), KeyPress::extended(72)},
        {"Ctrl+Left", press(HostKey::kLeft, withCtrl()), KeyPress::extended(115)},
        {"Alt+Up", press(HostKey::kUp, withAlt()), KeyPress::extended(152)},
        {"F1", press(HostKey::kF1), KeyPress::extended(scan::kF1)},
        {"F5", press(HostKey::kF5), KeyPress::extended(63)},
        {"F10", press(HostKey::kF10), KeyPress::extended(scan::kF10)},
        {"F11", press(HostKey::kF11), KeyPress::extended(scan::kF11)},
        {"F12", press(HostKey::kF12), KeyPress::extended(scan::kF12)},
        {"Shift+F1", press(HostKey::kF1, withShift()), KeyPress::extended(84)},
        {"Ctrl+F10", press(HostKey::kF10, withCtrl()), KeyPress::extended(103)},
        {"Alt+F1", press(HostKey::kF1, withAlt()), KeyPress::extended(104)},
        {"Alt+F12", press(HostKey::kF12, withAlt()), KeyPress::extended(140)},
        {"Ctrl+A", pressCharacter(U'a', withCtrl()), KeyPress::character(1)},
        {"Ctrl+C", pressCharacter(U'c', withCtrl()), KeyPress::character(key::kCtrlC)},
        {"Ctrl+Z", pressCharacter(U'z', withCtrl()), KeyPress::character(26)},
        {"Alt+Q", pressCharacter(U'q', withAlt()), KeyPress::extended(16)},
        {"Alt+P", pressCharacter(U'p', withAlt()), KeyPress::extended(25)},
        {"Alt+A", pressCharacter(U'a', withAlt()), KeyPress::extended(30)},
        {"Alt+L", pressCharacter(U'l', withAlt()), KeyPress::extended(38)},
        {"Alt+Z", pressCharacter(U'z', withAlt()), KeyPress::extended(44)},
        {"Alt+M", pressCharacter(U'm', withAlt()), KeyPress::extended(50)},
        {"Alt+1", pressCharacter(U'1', withAlt()), KeyPress::extended(120)},
        {"Alt+0", pressCharacter(U'0', withAlt()), KeyPress::extended(129)},
        {"Ctrl+Break", press(HostKey::kPause, withCtrl()), KeyPress::extended(scan::kBreak)},
        {"Pause alone", press(HostKey::kPause), std::nullopt},
        {"keypad 8 as a cursor key", press(HostKey::kKeypad8), KeyPress::extended(scan::kUp)},
        {"keypad 2 as a cursor key", press(HostKey::kKeypad2), KeyPress::extended(scan::kDown)},
        {"keypad 7 as a cursor key", press(HostKey::kKeypad7), KeyPress::extended(scan::kHome)},
        {"keypad 3 as a cursor key", press(HostKey::kKeypad3), KeyPress::extended(scan::kPageDown)},
        {"keypad 0 as a cursor key", press(HostKey::kKeypad0), KeyPress::extended(scan::kInsert)},
        {"keypad point as a cursor key", press(HostKey::kKeypadPoint),
         KeyPress::extended(scan::kDelete)},
        {"keypad 5 as a cursor key", press(HostKey::kKeypad5), std::nullopt},
        {"keypad 8 typing its digit", pressTyping(HostKey::kKeypad8), std::nullopt},
        {"keypad point typing its point", pressTyping(HostKey::kKeypadPoint), std::nullopt},
        {"keypad 8 with Shift, no digit", press(HostKey::kKeypad8, withShift()),
         KeyPress::extended(scan::kUp)},
        {"Enter also typing text is still Enter", pressTyping(HostKey::kEnter),
         KeyPress::character(key::kEnter)},
        {"a types text", pressCharacter(U'a'), std::nullopt},
        {"Shift+A types text", pressCharacter(U'a', withShift()), std::nullopt},
        {"AltGr+Q types text", pressCharacter(U'q', withAltGr()), std::nullopt},
        {"a key without a PC meaning", press(HostKey::kOther), std::nullopt},
    };
    for (const KeyDownCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(keyPressForKeyDown(c.key_down)), describe(c.expected));
    }
}

// Ctrl or left Alt with a character already gives a key press on key down, so letting its text
// through would give a second one. Plain, shifted and AltGr characters have only their text, which
// must stay.
TEST(KeyMapping, ModifiedCharacterKeysDropTheTextTheHostAlsoTypes) {
    EXPECT_TRUE(keyDownSuppressesText(pressCharacter(U'x', withAlt())));
    EXPECT_TRUE(keyDownSuppressesText(pressCharacter(U'c', withCtrl())));
    EXPECT_FALSE(keyDownSuppressesText(pressCharacter(U'x')));
    EXPECT_FALSE(keyDownSuppressesText(pressCharacter(U'x', withShift())));
    EXPECT_FALSE(keyDownSuppressesText(pressCharacter(U'q', withAltGr())));
    // Windows reports AltGr as Ctrl together with right Alt. Right Alt has to outweigh Ctrl, or
    // characters typed with AltGr would be lost on such a host.
    KeyModifiers ctrl_and_altgr = withAltGr();
    ctrl_and_altgr.ctrl = true;
    EXPECT_FALSE(keyDownSuppressesText(pressCharacter(U'q', ctrl_and_altgr)));
}

std::vector<int> codesOf(std::string_view utf8) {
    std::vector<int> codes;
    for (const KeyPress& key : keyPressesForText(utf8)) {
        // Only the first code is kept below, so an extended key would pass unseen without this
        // check.
        EXPECT_EQ(key.length(), 1);
        codes.push_back(key.firstCode());
    }
    return codes;
}

TEST(KeyMapping, TypedTextBecomesCodePage437CodesInOrder) {
    struct TextCase {
        const char* name;
        std::string_view utf8;
        // Empty when the whole text must be dropped.
        std::vector<int> codes;
    };
    // A bad sequence must not take the character after it along, so several cases end in a plain
    // one that has to survive. The euro sign is split from the b because a hex escape would take
    // the b as one more digit. C0 AF is a two-byte spelling of the slash and ED A0 80 would be the
    // surrogate D800; neither is valid UTF-8. Code 1 can still be typed, as U+263A, though the
    // control character 1 is dropped.
    const std::vector<TextCase> cases = {
        {"ASCII", "Qq P1 ~", {81, 113, 32, 80, 49, 32, 126}},
        {"accented letters", "\xC3\xA9\xC3\xBC\xC3\x9F", {130, 129, 225}},
        {"box drawing and symbols", "\xE2\x96\x91\xE2\x98\xBA\xC2\xBD", {176, 1, 171}},
        {"no code page 437 form: euro sign dropped",
         "a\xE2\x82\xAC"
         "b",
         {97, 98}},
        {"four-byte character dropped", "\xF0\x9F\x98\x80x", {120}},
        {"truncated sequence dropped", "\xC3", {}},
        {"stray continuation byte dropped", "\x80y", {121}},
        {"overlong form dropped",
         "\xC0\xAF"
         "z",
         {122}},
        {"encoded surrogate dropped", "\xED\xA0\x80!", {33}},
        {"control characters dropped", "\x01\x1B\x7F", {}},
        {"empty", "", {}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codesOf(c.utf8), c.codes);
    }
}

// Encodes one character in up to three bytes, so it must be below 0x10000. U+00E9 becomes C3 A9:
// the top bits give 3 and the low six give 0x29.
std::string utf8Of(char32_t character) {
    std::string out;
    if (character < 0x80) {
        out += static_cast<char>(character);
    } else if (character < 0x800) {
        out += static_cast<char>(0xC0 | (character >> 6));
        out += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        // U+2591 becomes E2 96 91: its top four bits are 2, the middle six 0x16 and the low six
        // 0x11.
        out += static_cast<char>(0xE0 | (character >> 12));
        out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (character & 0x3F));
    }
    return out;
}

TEST(KeyMapping, EveryCodePage437CharacterTypedArrivesAsItsCode) {
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
    // never end.
    for (int code = 1; code <= 255; ++code) {
        SCOPED_TRACE(code);
        const char32_t character = cp437ToUnicode(static_cast<std::uint8_t>(code));
        // This holds only if cp437ToUnicode gives the drawn symbol for the low codes, such as
        // U+263A for 1, since control characters are dropped from typed text. Two codes sharing
        // one character would fail as well.
        EXPECT_EQ(codesOf(utf8Of(character)), std::vector<int>{code});
    }
}

}  // namespace
}  // namespace zelk
