#include "core/input/key_mapping.h"

#include <array>

#include "core/text/cp437.h"
#include "core/text/utf8.h"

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

// The keys without a character and their four codes. Tab is a key of this kind only with a
// modifier; plain, it is the character 9.
struct ExtendedKey {
    HostKey key;
    ScanCodes codes;
};

constexpr std::array<ExtendedKey, 12> kExtendedKeys = {{
    {HostKey::kUp, {scan::kUp, scan::kUp, scan::kCtrlUp, scan::kAltUp}},
    {HostKey::kDown, {scan::kDown, scan::kDown, scan::kCtrlDown, scan::kAltDown}},
    {HostKey::kLeft, {scan::kLeft, scan::kLeft, scan::kCtrlLeft, scan::kAltLeft}},
    {HostKey::kRight, {scan::kRight, scan::kRight, scan::kCtrlRight, scan::kAltRight}},
    {HostKey::kHome, {scan::kHome, scan::kHome, scan::kCtrlHome, scan::kAltHome}},
    {HostKey::kEnd, {scan::kEnd, scan::kEnd, scan::kCtrlEnd, scan::kAltEnd}},
    {HostKey::kPageUp, {scan::kPageUp, scan::kPageUp, scan::kCtrlPageUp, scan::kAltPageUp}},
    {HostKey::kPageDown,
     {scan::kPageDown, scan::kPageDown, scan::kCtrlPageDown, scan::kAltPageDown}},
    {HostKey::kInsert, {scan::kInsert, scan::kInsert, scan::kCtrlInsert, scan::kAltInsert}},
    {HostKey::kDelete, {scan::kDelete, scan::kDelete, scan::kCtrlDelete, scan::kAltDelete}},
    {HostKey::kF11, {scan::kF11, scan::kShiftF11, scan::kCtrlF11, scan::kAltF11}},
    {HostKey::kF12, {scan::kF12, scan::kShiftF12, scan::kCtrlF12, scan::kAltF12}},
}};

constexpr ScanCodes kTabCodes = {kNoCode, scan::kShiftTab, scan::kCtrlTab, scan::kAltTab};

std::optional<ScanCodes> extendedKeyCodes(HostKey key) {
    for (const ExtendedKey& entry : kExtendedKeys) {
        if (entry.key == key) return entry.codes;
    }
    if (key >= HostKey::kF1 && key <= HostKey::kF10) {
        // F1 to F10 run in four blocks of ten, one for each modifier.
        const auto offset =
            static_cast<std::uint8_t>(static_cast<int>(key) - static_cast<int>(HostKey::kF1));
        return ScanCodes{static_cast<std::uint8_t>(scan::kF1 + offset),
                         static_cast<std::uint8_t>(scan::kShiftF1 + offset),
                         static_cast<std::uint8_t>(scan::kCtrlF1 + offset),
                         static_cast<std::uint8_t>(scan::kAltF1 + offset)};
    }
    return std::nullopt;
}

// The cursor key that a keypad key stands for while it does not type its digit; the 5 has no
// cursor meaning.
struct KeypadKey {
    HostKey keypad;
    HostKey cursor;
};

constexpr std::array<KeypadKey, 10> kKeypadCursorKeys = {{
    {HostKey::kKeypad0, HostKey::kInsert},
    {HostKey::kKeypad1, HostKey::kEnd},
    {HostKey::kKeypad2, HostKey::kDown},
    {HostKey::kKeypad3, HostKey::kPageDown},
    {HostKey::kKeypad4, HostKey::kLeft},
    {HostKey::kKeypad6, HostKey::kRight},
    {HostKey::kKeypad7, HostKey::kHome},
    {HostKey::kKeypad8, HostKey::kUp},
    {HostKey::kKeypad9, HostKey::kPageUp},
    {HostKey::kKeypadPoint, HostKey::kDelete},
}};

HostKey keypadCursorKey(HostKey key) {
    for (const KeypadKey& entry : kKeypadCursorKeys) {
        if (entry.keypad == key) return entry.cursor;
    }
    return HostKey::kOther;
}

bool isKeypadKey(HostKey key) {
    return key >= HostKey::kKeypad0 && key <= HostKey::kKeypadPoint;
}

// The PC's Alt is the left Alt alone; right Alt (AltGr) types characters.
bool pcAlt(const KeyModifiers& modifiers) {
    return modifiers.left_alt && !modifiers.right_alt;
}

// Alt with a character key of the main block gives that key's own scan code.
struct AltCharacter {
    char32_t character;
    std::uint8_t scan_code;
};

constexpr std::array<AltCharacter, 48> kAltCharacters = {{
    {U'a', scan::kAltA},           {U'b', scan::kAltB},
    {U'c', scan::kAltC},           {U'd', scan::kAltD},
    {U'e', scan::kAltE},           {U'f', scan::kAltF},
    {U'g', scan::kAltG},           {U'h', scan::kAltH},
    {U'i', scan::kAltI},           {U'j', scan::kAltJ},
    {U'k', scan::kAltK},           {U'l', scan::kAltL},
    {U'm', scan::kAltM},           {U'n', scan::kAltN},
    {U'o', scan::kAltO},           {U'p', scan::kAltP},
    {U'q', scan::kAltQ},           {U'r', scan::kAltR},
    {U's', scan::kAltS},           {U't', scan::kAltT},
    {U'u', scan::kAltU},           {U'v', scan::kAltV},
    {U'w', scan::kAltW},           {U'x', scan::kAltX},
    {U'y', scan::kAltY},           {U'z', scan::kAltZ},
    {U'1', scan::kAlt1},           {U'2', scan::kAlt1 + 1},
    {U'3', scan::kAlt1 + 2},       {U'4', scan::kAlt1 + 3},
    {U'5', scan::kAlt1 + 4},       {U'6', scan::kAlt1 + 5},
    {U'7', scan::kAlt1 + 6},       {U'8', scan::kAlt1 + 7},
    {U'9', scan::kAlt1 + 8},       {U'0', scan::kAlt0},
    {U'-', scan::kAltMinus},       {U'=', scan::kAltEquals},
    {U'[', scan::kAltLeftBracket}, {U']', scan::kAltRightBracket},
    {U';', scan::kAltSemicolon},   {U'\'', scan::kAltApostrophe},
    {U'`', scan::kAltBackquote},   {U'\\', scan::kAltBackslash},
    {U',', scan::kAltComma},       {U'.', scan::kAltPeriod},
    {U'/', scan::kAltSlash},
}};

std::uint8_t altCharacterScanCode(char32_t character) {
    if (character >= U'A' && character <= U'Z') character += U'a' - U'A';
    for (const AltCharacter& entry : kAltCharacters) {
        if (entry.character == character) return entry.scan_code;
    }
    return kNoCode;
}

std::optional<KeyPress> extended(std::uint8_t scan_code) {
    if (scan_code == kNoCode) return std::nullopt;
    return KeyPress::extended(scan_code);
}

std::optional<KeyPress> keyWithScanCodes(const ScanCodes& codes, const KeyModifiers& modifiers) {
    if (pcAlt(modifiers)) return extended(codes.alt);
    if (modifiers.ctrl) return extended(codes.ctrl);
    if (modifiers.shift) return extended(codes.shift);
    return extended(codes.plain);
}

std::optional<KeyPress> characterKey(const HostKeyDown& key_down) {
    const char32_t character = key_down.character;
    if (pcAlt(key_down.modifiers)) return extended(altCharacterScanCode(character));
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

std::optional<KeyPress> keyPressForKeyDown(const HostKeyDown& key_down) {
    const KeyModifiers& modifiers = key_down.modifiers;

    switch (key_down.key) {
        case HostKey::kOther:
            return std::nullopt;
        case HostKey::kCharacter:
            return characterKey(key_down);
        case HostKey::kEnter:
            return pcAlt(modifiers) ? KeyPress::extended(scan::kAltEnter)
                                    : KeyPress::character(key::kEnter);
        case HostKey::kKeypadEnter:
            return pcAlt(modifiers) ? KeyPress::extended(scan::kAltKeypadEnter)
                                    : KeyPress::character(key::kEnter);
        case HostKey::kBackspace:
            return pcAlt(modifiers) ? KeyPress::extended(scan::kAltBackspace)
                                    : KeyPress::character(key::kBackspace);
        case HostKey::kEscape:
            return pcAlt(modifiers) ? KeyPress::extended(scan::kAltEscape)
                                    : KeyPress::character(key::kEscape);
        case HostKey::kTab:
            return keyWithScanCodes(kTabCodes, modifiers).value_or(KeyPress::character(key::kTab));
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

bool keyDownSuppressesText(const HostKeyDown& key_down) {
    const KeyModifiers& modifiers = key_down.modifiers;
    if (modifiers.right_alt) return false;
    return modifiers.left_alt || modifiers.ctrl;
}

std::vector<KeyPress> keyPressesForText(std::string_view utf8) {
    constexpr char32_t kFirstPrintable = 0x20;
    constexpr char32_t kDelete = 0x7F;
    std::vector<KeyPress> keys;
    while (!utf8.empty()) {
        const auto character = decodeUtf8(utf8);
        if (!character) {
            utf8.remove_prefix(1);  // a byte of no character
            continue;
        }
        utf8.remove_prefix(character->length);
        // The host types control characters only through keys that arrive as key downs.
        const char32_t code_point = character->code_point;
        if (code_point < kFirstPrintable || code_point == kDelete) continue;
        if (const auto code = unicodeToCp437(code_point))
            keys.push_back(KeyPress::character(*code));
    }
    return keys;
}

std::vector<KeyPress> keyPressesForPaste(std::string_view utf8) {
    return keyPressesForText(utf8.substr(0, utf8.find_first_of("\r\n")));
}

}  // namespace zelk
