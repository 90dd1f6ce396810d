#include "platform/browser/dom_key_down.h"

#include <array>
#include <cstddef>

#include "core/input/key_mapping.h"
#include "core/text/utf8.h"

namespace zelk {
namespace {

struct PlacedKey {
    std::string_view code;
    HostKey key;
};

// The keys the PC gives a meaning of their own, by their place on the keyboard.
constexpr std::array<PlacedKey, 40> kPlacedKeys = {{
    {"Enter", HostKey::kEnter},
    {"NumpadEnter", HostKey::kKeypadEnter},
    {"Backspace", HostKey::kBackspace},
    {"Tab", HostKey::kTab},
    {"Escape", HostKey::kEscape},
    {"ArrowUp", HostKey::kUp},
    {"ArrowDown", HostKey::kDown},
    {"ArrowLeft", HostKey::kLeft},
    {"ArrowRight", HostKey::kRight},
    {"Home", HostKey::kHome},
    {"End", HostKey::kEnd},
    {"PageUp", HostKey::kPageUp},
    {"PageDown", HostKey::kPageDown},
    {"Insert", HostKey::kInsert},
    {"Delete", HostKey::kDelete},
    {"F1", HostKey::kF1},
    {"F2", HostKey::kF2},
    {"F3", HostKey::kF3},
    {"F4", HostKey::kF4},
    {"F5", HostKey::kF5},
    {"F6", HostKey::kF6},
    {"F7", HostKey::kF7},
    {"F8", HostKey::kF8},
    {"F9", HostKey::kF9},
    {"F10", HostKey::kF10},
    {"F11", HostKey::kF11},
    {"F12", HostKey::kF12},
    {"Pause", HostKey::kPause},
    // Ctrl+Pause is Ctrl+Break; browsers name the key after what it does then.
    {"Cancel", HostKey::kPause},
    {"Numpad0", HostKey::kKeypad0},
    {"Numpad1", HostKey::kKeypad1},
    {"Numpad2", HostKey::kKeypad2},
    {"Numpad3", HostKey::kKeypad3},
    {"Numpad4", HostKey::kKeypad4},
    {"Numpad5", HostKey::kKeypad5},
    {"Numpad6", HostKey::kKeypad6},
    {"Numpad7", HostKey::kKeypad7},
    {"Numpad8", HostKey::kKeypad8},
    {"Numpad9", HostKey::kKeypad9},
    {"NumpadDecimal", HostKey::kKeypadPoint},
}};

struct PlacedCharacter {
    std::string_view code;
    char32_t character;
};

// The character the main block's keys carry on a US keyboard, for keys whose event names no
// character of the Latin alphabet (another script's letter, a dead key, a shifted symbol).
constexpr std::array<PlacedCharacter, 13> kPlacedCharacters = {{
    {"Space", U' '},
    {"Minus", U'-'},
    {"Equal", U'='},
    {"BracketLeft", U'['},
    {"BracketRight", U']'},
    {"Semicolon", U';'},
    {"Quote", U'\''},
    {"Backquote", U'`'},
    {"Backslash", U'\\'},
    {"IntlBackslash", U'\\'},
    {"Comma", U','},
    {"Period", U'.'},
    {"Slash", U'/'},
}};

constexpr std::string_view kLetterPrefix = "Key";
constexpr std::string_view kDigitPrefix = "Digit";
constexpr char32_t kFirstPrintableAscii = U' ';
constexpr char32_t kLastPrintableAscii = U'~';

// The main block's character key at this place on a US keyboard, without Shift; 0 for any
// other key.
char32_t placedCharacter(std::string_view code) {
    if (code.size() == kLetterPrefix.size() + 1 && code.starts_with(kLetterPrefix)) {
        const char letter = code.back();
        if (letter >= 'A' && letter <= 'Z') return static_cast<char32_t>(letter - 'A' + 'a');
    }
    if (code.size() == kDigitPrefix.size() + 1 && code.starts_with(kDigitPrefix)) {
        const char digit = code.back();
        if (digit >= '0' && digit <= '9') return static_cast<char32_t>(digit);
    }
    for (const PlacedCharacter& placed : kPlacedCharacters) {
        if (placed.code == code) return placed.character;
    }
    return 0;
}

// The character of a main block key as the window knows it: the reader's layout names it
// (the A key types q on a French keyboard), without Shift. Where the event names no such
// character, the key's place on a US keyboard does.
char32_t layoutCharacter(std::string_view code, std::string_view key, bool shift) {
    const char32_t placed = placedCharacter(code);
    if (placed == 0 || key.size() != 1) return placed;
    const auto named = static_cast<char32_t>(static_cast<unsigned char>(key.front()));
    if (named >= U'A' && named <= U'Z') return named - U'A' + U'a';
    if (named >= U'a' && named <= U'z') return named;
    // With Shift the event names the shifted symbol (! for 1), which is not the key's own.
    if (shift || named < kFirstPrintableAscii || named > kLastPrintableAscii) return placed;
    return named;
}

HostKey placedKey(std::string_view code) {
    for (const PlacedKey& placed : kPlacedKeys) {
        if (placed.code == code) return placed.key;
    }
    return HostKey::kOther;
}

// The browser names a key that types text by that text, one character; every other key has a
// name of several letters ("Enter", "Dead", "Unidentified").
bool typesText(std::string_view key) {
    const auto character = decodeUtf8(key);
    return character && character->length == key.size();
}

}  // namespace

std::vector<KeyPress> keyPressesForDomKeyDown(const DomKeyDown& key_down) {
    HostKeyDown host;
    host.modifiers.shift = (key_down.modifiers & dom_modifier::kShift) != 0;
    const bool alt_graph = (key_down.modifiers & dom_modifier::kAltGraph) != 0;
    // Some systems report AltGr as Ctrl and Alt together; AltGr is the key that counts then.
    host.modifiers.right_alt = alt_graph;
    host.modifiers.left_alt = !alt_graph && (key_down.modifiers & dom_modifier::kAlt) != 0;
    host.modifiers.ctrl = !alt_graph && (key_down.modifiers & dom_modifier::kCtrl) != 0;
    host.types_text = typesText(key_down.key);
    host.key = placedKey(key_down.code);
    if (host.key == HostKey::kOther) {
        host.character = layoutCharacter(key_down.code, key_down.key, host.modifiers.shift);
        if (host.character != 0) host.key = HostKey::kCharacter;
    }

    std::vector<KeyPress> keys;
    if (const auto key = keyPressForKeyDown(host)) {
        keys.push_back(*key);
    } else if (host.types_text && !keyDownSuppressesText(host)) {
        keys = keyPressesForText(key_down.key);
    }
    return keys;
}

}  // namespace zelk
