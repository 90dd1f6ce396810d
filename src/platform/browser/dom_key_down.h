#pragma once

#include <string_view>
#include <vector>

#include "core/input/key_press.h"

namespace zelk {

// The modifier keys held during a key event of the page, as one number: the page's script
// packs them with the same bits (web/viewer.js).
namespace dom_modifier {
inline constexpr int kShift = 1;
inline constexpr int kCtrl = 2;
inline constexpr int kAlt = 4;
// AltGr, which types characters on many layouts; browsers report it apart from Alt.
inline constexpr int kAltGraph = 8;
}  // namespace dom_modifier

// One key going down on the page, as the browser describes it: the place of the key on the
// keyboard (KeyboardEvent.code, "KeyA", "ArrowUp", "Numpad8") and what it means on the
// reader's layout (KeyboardEvent.key, "a", "@", "Enter", "Dead").
struct DomKeyDown {
    std::string_view code;
    std::string_view key;
    int modifiers = 0;
};

// The PC keys for a key going down on the page, by the same rules as the window: a key
// without a character by its place, a character by the text the layout types, and Ctrl or
// Alt with a character key by the key's place, as the PC keyboard has it.
std::vector<KeyPress> keyPressesForDomKeyDown(const DomKeyDown& key_down);

}  // namespace zelk
