/*
 * Turns what a host reports about its keyboard into the key presses of a PC: single character
 * codes, or 0 followed by a scan code. A key down goes through keyPressForKeyDown, which picks a
 * code by key and modifiers from fixed tables. Typed text goes through keyPressesForText, which
 * decodes UTF-8 and looks up each character's code page 437 code. The two paths share one
 * keystroke between them: where the first gives no key because the keystroke types a character,
 * the second delivers it, and keyDownSuppressesText marks the key downs whose text is not wanted
 * as well. No state is kept between calls.
 */
#include "core/key_mapping.h"

#include <array>

#include "core/cp437.h"

namespace zelk {
namespace {

// A key without a character has one PC scan code per modifier: plain, with Shift, with Ctrl and
// with Alt. Zero means the PC has no code for that combination.
struct ScanCodes {
    std::uint8_t plain;
    std::uint8_t shift;
    std::uint8_t ctrl;
    std::uint8_t alt;
};

constexpr std::uint8_t kNoCode = 0;

// An empty result means the key has no row at all, while a zero inside a row means that one
// combination has no code. Shift leaves the cursor and editing keys unchanged, so their first two
// entries are equal. F11 and F12 have rows of their own because their codes do not continue the
// blocks of F1 to F10.
std::optional<ScanCodes> extendedKeyCodes(HostKey key) {
    switch (key) {
        case HostKey::kUp:
            return ScanCodes{scan::kUp, scan::kUp, 141, 152};
        case HostKey::kDown:
            return ScanCodes{scan::kDown, scan::kDown, 145, 160};
        case HostKey::kLeft:
            return ScanCodes{scan::kLeft, scan::kLeft, 115, 155};
        case HostKey::kRight:
            return ScanCodes{scan::kRight, scan::kRight, 116, 157};
        case HostKey::kHome:
            return ScanCodes{scan::kHome, scan::kHome, 119, 151};
        case HostKey::kEnd:
            return ScanCodes{scan::kEnd, scan::kEnd, 117, 159};
        case HostKey::kPageUp:
            return ScanCodes{scan::kPageUp, scan::kPageUp, 132, 153};
        case HostKey::kPageDown:
            return ScanCodes{scan::kPageDown, scan::kPageDown, 118, 161};
        case HostKey::kInsert:
            return ScanCodes{scan::kInsert, scan::kInsert, 146, 162};
        case HostKey::kDelete:
            return ScanCodes{scan::kDelete, scan::kDelete, 147, 163};
        case HostKey::kF11:
            return ScanCodes{scan::kF11, 135, 137, 139};
        case HostKey::kF12:
            return ScanCodes{scan::kF12, 136, 138, 140};
        default:
            break;
    }
    // The offset is taken from the enumerator values, so kF1 to kF10 must stay consecutive and in
    // order in HostKey. F3 has offset 2 and gets 61, 86, 96 and 106.
    if (key >= HostKey::kF1 && key <= HostKey::kF10) {
        // F1 to F10 run in four blocks of ten: plain 59, Shift 84, Ctrl 94, Alt 104.
        const auto offset =
            static_cast<std::uint8_t>(static_cast<int>(key) - static_cast<int>(HostKey::kF1));
        return ScanCodes{
            static_cast<std::uint8_t>(scan::kF1 + offset), static_cast<std::uint8_t>(84 + offset),
            static_cast<std::uint8_t>(94 + offset), static_cast<std::uint8_t>(104 + offset)};
    }
    return std::nullopt;
}

// The cursor key that a keypad key stands for while it does not type its digit.
HostKey keypadCursorKey(HostKey key) {
    switch (key) {
        case HostKey::kKeypad0:
            return HostKey::kInsert;
        case HostKey::kKeypad1:
            return HostKey::kEnd;
        case HostKey::kKeypad2:
            return HostKey::kDown;
        case HostKey::kKeypad3:
            return HostKey::kPageDown;
        case HostKey::kKeypad4:
            return HostKey::kLeft;
        case HostKey::kKeypad6:
            return HostKey::kRight;
        case HostKey::kKeypad7:
            return HostKey::kHome;
        case HostKey::kKeypad8:
            return HostKey::kUp;
        case HostKey::kKeypad9:
            return HostKey::kPageUp;
        case HostKey::kKeypadPoint:
            return HostKey::kDelete;
        default:
            return HostKey::kOther;  // the 5 has no cursor meaning
    }
}

// A range test, so the keypad digits and the point must stay together in HostKey, from kKeypad0 to
// kKeypadPoint.
bool isKeypadKey(HostKey key) {
    return key >= HostKey::kKeypad0 && key <= HostKey::kKeypadPoint;
}

// The PC's Alt is the left Alt alone; right Alt (AltGr) types characters.
bool pcAlt(const KeyModifiers& modifiers) {
    // With both Alt keys down the right one wins, and the key counts as typing a character.
    return modifiers.left_alt && !modifiers.right_alt;
}

// Scan codes of the main block's character keys on the PC keyboard, for Alt with that key.
std::uint8_t altCharacterScanCode(char32_t character) {
    constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz";
    constexpr std::array<std::uint8_t, 26> kLetterScanCodes = {
        30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a to m
        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n to z
    };
    // Capitals are folded first, so Shift or Caps Lock makes no difference to Alt: P becomes p,
    // position 15, scan code 25.
    if (character >= U'A' && character <= U'Z') character += U'a' - U'A';
    // Without this bound the cast to char would cut wider characters down to a letter: U+0161
    // would be found as 0x61, an a.
    if (character < 0x80) {
        const auto position = kLetters.find(static_cast<char>(character));
        if (position != std::string_view::npos) return kLetterScanCodes[position];
    }
    // Alt with a digit reports codes of its own, 120 for 1 up to 129 for 0.
    if (character >= U'1' && character <= U'9') {
        return static_cast<std::uint8_t>(120 + (character - U'1'));
    }
    switch (character) {
        case U'0':
            return 129;
        case U'-':
            return 130;
        case U'=':
            return 131;
        case U'[':
            return 26;
        case U']':
            return 27;
        case U';':
            return 39;
        case U'\'':
            return 40;
        case U'`':
            return 41;
        case U'\\':
            return 43;
        case U',':
            return 51;
        case U'.':
            return 52;
        case U'/':
            return 53;
        default:
            return kNoCode;
    }
}

std::optional<KeyPress> extended(std::uint8_t scan_code) {
    // Zero has to stop here, because an extended key press with code 0 is Ctrl+Break. That key is
    // made directly in keyPressForKeyDown and does not pass through this function.
    if (scan_code == kNoCode) return std::nullopt;
    return KeyPress::extended(scan_code);
}

std::optional<KeyPress> keyWithScanCodes(const ScanCodes& codes, const KeyModifiers& modifiers) {
    // One modifier decides, in the order Alt, Ctrl, Shift: Ctrl+Shift+F1 gives the Ctrl code 94.
    // If the chosen entry is zero there is no key; the next modifier is not tried.
    if (pcAlt(modifiers)) return extended(codes.alt);
    if (modifiers.ctrl) return extended(codes.ctrl);
    if (modifiers.shift) return extended(codes.shift);
    return extended(codes.plain);
}

std::optional<KeyPress> characterKey(const HostKeyDown& key_down) {
    const char32_t character = key_down.character;
    // Alt ends the matter even when the character has no scan code, so Ctrl held as well cannot
    // turn it into a control code.
    if (pcAlt(key_down.modifiers)) return extended(altCharacterScanCode(character));
    // Right Alt is excluded because a keyboard layout may report AltGr together with Ctrl, and
    // such a key should still type its character. Ctrl+C gives 1 + 2 = 3, with or without Shift.
    if (key_down.modifiers.ctrl && !key_down.modifiers.right_alt) {
        constexpr int kFirstControlCode = 1;  // Ctrl+A
        if (character >= U'a' && character <= U'z') {
            return KeyPress::character(
                static_cast<std::uint8_t>(kFirstControlCode + (character - U'a')));
        }
        if (character >= U'A' && character <= U'Z') {
            return KeyPress::character(
                static_cast<std::uint8_t>(kFirstControlCode + (character - U'A')));
        }
    }
    // Everything else that types a character arrives as text.
    return std::nullopt;
}

}  // namespace

// An empty result covers both a key that means nothing on the PC and one whose character is left
// to keyPressesForText. Enter, Backspace and Escape look at Alt alone, so Ctrl+Enter is still 13.
std::optional<KeyPress> keyPressForKeyDown(const HostKeyDown& key_down) {
    const KeyModifiers& modifiers = key_down.modifiers;
    constexpr std::uint8_t kAltEscape = 1;
    constexpr std::uint8_t kAltBackspace = 14;
    constexpr std::uint8_t kShiftTab = 15;
    constexpr std::uint8_t kAltEnter = 28;
    constexpr std::uint8_t kCtrlTab = 148;
    constexpr std::uint8_t kAltTab = 165;
    constexpr std::uint8_t kAltKeypadEnter = 166;

    switch (key_down.key) {
        case HostKey::kOther:
            return std::nullopt;
        case HostKey::kCharacter:
            return characterKey(key_down);
        case HostKey::kEnter:
            return pcAlt(modifiers) ? KeyPress::extended(kAltEnter)
                                    : KeyPress::character(key::kEnter);
        case HostKey::kKeypadEnter:
            return pcAlt(modifiers) ? KeyPress::extended(kAltKeypadEnter)
                                    : KeyPress::character(key::kEnter);
        case HostKey::kBackspace:
            return pcAlt(modifiers) ? KeyPress::extended(kAltBackspace)
                                    : KeyPress::character(key::kBackspace);
        case HostKey::kEscape:
            return pcAlt(modifiers) ? KeyPress::extended(kAltEscape)
                                    : KeyPress::character(key::kEscape);
        case HostKey::kTab:
            // Plain Tab is the one entry without a scan code, so the empty result it gives is
            // replaced by the character code 9.
            return keyWithScanCodes({kNoCode, kShiftTab, kCtrlTab, kAltTab}, modifiers)
                .value_or(KeyPress::character(key::kTab));
        case HostKey::kPause:
            // Ctrl+Break is the only meaning of this key on the PC; Pause alone gives no key.
            if (modifiers.ctrl) return KeyPress::extended(scan::kBreak);
            return std::nullopt;
        default:
            break;
    }
    if (isKeypadKey(key_down.key)) {
        // A digit typed on the keypad arrives as text; otherwise the key is a cursor key.
        if (key_down.types_text) return std::nullopt;
        // Shift is cleared since on the keypad it helps choose between digit and cursor key, which
        // types_text has already settled. Ctrl with keypad 7 becomes Ctrl+Home, 119. Keypad 5
        // finds no row and gives no key.
        KeyModifiers unshifted = modifiers;
        unshifted.shift = false;
        const auto codes = extendedKeyCodes(keypadCursorKey(key_down.key));
        if (!codes) return std::nullopt;
        return keyWithScanCodes(*codes, unshifted);
    }
    if (const auto codes = extendedKeyCodes(key_down.key))
        return keyWithScanCodes(*codes, modifiers);
    return std::nullopt;
}

// Uses the same modifier rule as characterKey: left Alt with a is already scan code 30, and its
// text would add a second key. It is also true for Ctrl with a digit, which gives no key at all.
bool keyDownSuppressesText(const HostKeyDown& key_down) {
    const KeyModifiers& modifiers = key_down.modifiers;
    if (modifiers.right_alt) return false;
    return modifiers.left_alt || modifiers.ctrl;
}

// Keys come out in the order of the text, and characters without a code page 437 code are left
// out. Nothing is carried over to the next call, so a character split between two calls is lost.
std::vector<KeyPress> keyPressesForText(std::string_view utf8) {
    std::vector<KeyPress> keys;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int length = 0;
        char32_t character = 0;
        if (lead < 0x80) {
            length = 1;
            character = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            character = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            character = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            character = lead & 0x07;
        } else {
            ++i;  // a stray continuation byte or an invalid lead byte
            continue;
        }
        // The length is checked before the loop reads on, so a sequence cut off by the end of the
        // text counts as malformed.
        bool well_formed = i + static_cast<std::size_t>(length) <= utf8.size();
        for (int k = 1; well_formed && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                well_formed = false;
            } else {
                // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 +
                // 0x29 = 0xE9.
                character = (character << 6) | (next & 0x3F);
            }
        }
        if (!well_formed) {
            // Only the lead byte is skipped, so a good character after a broken one survives: C3
            // 41 still types A.
            ++i;
            continue;
        }
        // The position moves on before the checks below, whose continue would otherwise repeat the
        // same bytes for ever.
        i += static_cast<std::size_t>(length);
        // Overlong forms and surrogates are not characters.
        constexpr std::array<char32_t, 5> kSmallestForLength = {0, 0, 0x80, 0x800, 0x10000};
        // The table is indexed by length in bytes. C1 81 decodes to 0x41, which is below the 0x80
        // required of two bytes, so it is dropped and does not type A.
        if (character < kSmallestForLength[static_cast<std::size_t>(length)] ||
            (character >= 0xD800 && character <= 0xDFFF) || character > 0x10FFFF) {
            continue;
        }
        // The host types control characters only through keys that arrive as key downs.
        if (character < 0x20 || character == 0x7F) continue;
        if (const auto code = unicodeToCp437(character)) keys.push_back(KeyPress::character(*code));
    }
    return keys;
}

}  // namespace zelk
