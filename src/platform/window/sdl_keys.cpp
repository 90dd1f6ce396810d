/*
 * Turns an SDL key event into the host key, modifiers and character that the key rules work from.
 * A fixed table is searched by scancode first, and the layout's keycode is consulted only when
 * that finds nothing. Nothing is kept between calls, and types_text is left for the caller, which
 * has to look at the event queue for it.
 */
#include "platform/window/sdl_keys.h"

#include <array>

namespace zelk::sdl_keys {
namespace {

// The window's keys with a PC meaning beyond their text, by their place on the keyboard.
struct ScancodeKey {
    SDL_Scancode scancode;
    HostKey key;
};

constexpr auto kScancodeKeys = std::to_array<ScancodeKey>({
    {SDL_SCANCODE_RETURN, HostKey::kEnter},
    {SDL_SCANCODE_RETURN2, HostKey::kEnter},
    {SDL_SCANCODE_KP_ENTER, HostKey::kKeypadEnter},
    {SDL_SCANCODE_BACKSPACE, HostKey::kBackspace},
    {SDL_SCANCODE_TAB, HostKey::kTab},
    {SDL_SCANCODE_ESCAPE, HostKey::kEscape},
    {SDL_SCANCODE_UP, HostKey::kUp},
    {SDL_SCANCODE_DOWN, HostKey::kDown},
    {SDL_SCANCODE_LEFT, HostKey::kLeft},
    {SDL_SCANCODE_RIGHT, HostKey::kRight},
    {SDL_SCANCODE_HOME, HostKey::kHome},
    {SDL_SCANCODE_END, HostKey::kEnd},
    {SDL_SCANCODE_PAGEUP, HostKey::kPageUp},
    {SDL_SCANCODE_PAGEDOWN, HostKey::kPageDown},
    {SDL_SCANCODE_INSERT, HostKey::kInsert},
    {SDL_SCANCODE_DELETE, HostKey::kDelete},
    {SDL_SCANCODE_F1, HostKey::kF1},
    {SDL_SCANCODE_F2, HostKey::kF2},
    {SDL_SCANCODE_F3, HostKey::kF3},
    {SDL_SCANCODE_F4, HostKey::kF4},
    {SDL_SCANCODE_F5, HostKey::kF5},
    {SDL_SCANCODE_F6, HostKey::kF6},
    {SDL_SCANCODE_F7, HostKey::kF7},
    {SDL_SCANCODE_F8, HostKey::kF8},
    {SDL_SCANCODE_F9, HostKey::kF9},
    {SDL_SCANCODE_F10, HostKey::kF10},
    {SDL_SCANCODE_F11, HostKey::kF11},
    {SDL_SCANCODE_F12, HostKey::kF12},
    {SDL_SCANCODE_PAUSE, HostKey::kPause},
    {SDL_SCANCODE_KP_0, HostKey::kKeypad0},
    {SDL_SCANCODE_KP_1, HostKey::kKeypad1},
    {SDL_SCANCODE_KP_2, HostKey::kKeypad2},
    {SDL_SCANCODE_KP_3, HostKey::kKeypad3},
    {SDL_SCANCODE_KP_4, HostKey::kKeypad4},
    {SDL_SCANCODE_KP_5, HostKey::kKeypad5},
    {SDL_SCANCODE_KP_6, HostKey::kKeypad6},
    {SDL_SCANCODE_KP_7, HostKey::kKeypad7},
    {SDL_SCANCODE_KP_8, HostKey::kKeypad8},
    {SDL_SCANCODE_KP_9, HostKey::kKeypad9},
    {SDL_SCANCODE_KP_PERIOD, HostKey::kKeypadPoint},
});

// kOther doubles as the answer for a scancode the table lacks, and hostKeyDown relies on it to try
// the keycode.
HostKey hostKeyForScancode(SDL_Scancode scancode) {
    for (const ScancodeKey& entry : kScancodeKeys) {
        if (entry.scancode == scancode) return entry.key;
    }
    return HostKey::kOther;
}

}  // namespace

HostKeyDown hostKeyDown(const SDL_Keysym& keysym) {
    HostKeyDown key_down;
    const auto mod = static_cast<unsigned>(keysym.mod);
    key_down.modifiers.shift = (mod & KMOD_SHIFT) != 0;
    key_down.modifiers.ctrl = (mod & KMOD_CTRL) != 0;
    key_down.modifiers.left_alt = (mod & KMOD_LALT) != 0;
    // Layouts with AltGr may report that key as KMOD_MODE instead of right Alt, so either counts.
    key_down.modifiers.right_alt = (mod & (KMOD_RALT | KMOD_MODE)) != 0;
    key_down.key = hostKeyForScancode(keysym.scancode);
    const SDL_Keycode sym = keysym.sym;
    // Keycodes without a character carry the mask bit: F13 is 0x40000068 and stays kOther, while
    // the A key gives 0x61 and passes. The lower bound drops control codes and the unknown key, 0.
    if (key_down.key == HostKey::kOther && sym >= SDLK_SPACE && (sym & SDLK_SCANCODE_MASK) == 0 &&
        sym != SDLK_DELETE) {
        key_down.key = HostKey::kCharacter;
        key_down.character = static_cast<char32_t>(sym);
    }
    return key_down;
}

// Either Alt will do. SDL_SCANCODE_RETURN2 is not accepted here, though the table maps it to
// kEnter.
bool isAltEnter(const SDL_Keysym& keysym) {
    const bool enter =
        keysym.scancode == SDL_SCANCODE_RETURN || keysym.scancode == SDL_SCANCODE_KP_ENTER;
    return enter && (keysym.mod & KMOD_ALT) != 0;
}

}  // namespace zelk::sdl_keys
