#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/input/key_press.h"

namespace zelk {

// The keys of a host keyboard that have a PC meaning beyond the text they type. Each host (the
// window's key events, the terminal's escape sequences) translates its own input into these, so
// every host gives the same PC codes and the mapping needs no host library.
enum class HostKey : std::uint8_t {
    kOther,      // a key with no PC meaning of its own
    kCharacter,  // a key that types a character; HostKeyDown::character says which
    kEnter,
    kKeypadEnter,
    kBackspace,
    kTab,
    kEscape,
    kUp,
    kDown,
    kLeft,
    kRight,
    kHome,
    kEnd,
    kPageUp,
    kPageDown,
    kInsert,
    kDelete,
    kF1,
    kF2,
    kF3,
    kF4,
    kF5,
    kF6,
    kF7,
    kF8,
    kF9,
    kF10,
    kF11,
    kF12,
    kPause,
    // The keypad's digit and point keys: text when the host types their character (Num Lock
    // on), cursor keys otherwise.
    kKeypad0,
    kKeypad1,
    kKeypad2,
    kKeypad3,
    kKeypad4,
    kKeypad5,
    kKeypad6,
    kKeypad7,
    kKeypad8,
    kKeypad9,
    kKeypadPoint,
};

struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    // Left Alt is the PC's Alt. Right Alt is AltGr on many layouts and types characters.
    bool left_alt = false;
    bool right_alt = false;
};

// One key going down (or repeating) on the host keyboard.
struct HostKeyDown {
    HostKey key = HostKey::kOther;
    // For HostKey::kCharacter: the character of the key without Shift, as the layout has it
    // ('a' for the A key, '1' for the 1 key).
    char32_t character = 0;
    KeyModifiers modifiers;
    // The host types text for this key as well (it follows the key down at once). The host
    // knows best whether Num Lock turns a keypad key into a digit, so its text decides.
    bool types_text = false;
};

// The PC key for a key going down, or nothing when the key only types text (which arrives
// separately, see keyPressesForText) or has no PC counterpart.
std::optional<KeyPress> keyPressForKeyDown(const HostKeyDown& key_down);

// True when the host also types text for this key that must not reach the program: Alt+letter
// and Ctrl+key are keys of their own on the PC, not the character of the key.
bool keyDownSuppressesText(const HostKeyDown& key_down);

// The characters of typed text (UTF-8) as code page 437 codes, in order. Characters without a
// code page 437 form and malformed bytes are dropped.
std::vector<KeyPress> keyPressesForText(std::string_view utf8);

// A pasted text (UTF-8) as the keys that type it: its characters up to its first line end, by
// the same rule as typed text. A paste types characters; it presses no Enter, Backspace or Esc.
std::vector<KeyPress> keyPressesForPaste(std::string_view utf8);

}  // namespace zelk
