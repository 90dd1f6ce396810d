#include "platform/window/sdl_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelk {
namespace {

SDL_Keysym keysym(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Keysym pressed{};
    pressed.scancode = scancode;
    pressed.sym = sym;
    pressed.mod = mod;
    return pressed;
}

// Keys by their place whatever the layout puts on them; characters by the layout; keys that are
// neither (Delete's keycode is DEL, a function key's has SDL's scancode mark) are no characters.
TEST(SdlKeys, KeysByPlaceCharactersByLayout) {
    struct Case {
        std::string name;
        SDL_Keysym pressed;
        HostKey key;
        char32_t character;
    };
    const std::vector<Case> cases = {
        {"Return", keysym(SDL_SCANCODE_RETURN, SDLK_RETURN), HostKey::kEnter, 0},
        {"keypad Enter", keysym(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER), HostKey::kKeypadEnter, 0},
        {"keypad 8", keysym(SDL_SCANCODE_KP_8, SDLK_KP_8), HostKey::kKeypad8, 0},
        {"Delete", keysym(SDL_SCANCODE_DELETE, SDLK_DELETE), HostKey::kDelete, 0},
        {"F12", keysym(SDL_SCANCODE_F12, SDLK_F12), HostKey::kF12, 0},
        {"Q on a French layout", keysym(SDL_SCANCODE_A, SDLK_q), HostKey::kCharacter, U'q'},
        {"é on its own key", keysym(SDL_SCANCODE_2, 0xE9), HostKey::kCharacter, U'é'},
        {"a key SDL names no character", keysym(SDL_SCANCODE_MUTE, SDLK_MUTE), HostKey::kOther, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HostKeyDown key_down = sdl_keys::hostKeyDown(c.pressed);
        EXPECT_EQ(key_down.key, c.key);
        EXPECT_EQ(key_down.character, c.character);
    }
}

// AltGr is the right Alt key, or the mode key some layouts give it; only the left one is the
// PC's Alt, and only Alt with either Enter is the window's own full-screen switch.
TEST(SdlKeys, ModifiersAndTheFullScreenSwitch) {
    const HostKeyDown alt_gr = sdl_keys::hostKeyDown(keysym(SDL_SCANCODE_Q, SDLK_q, KMOD_MODE));
    EXPECT_TRUE(alt_gr.modifiers.right_alt);
    EXPECT_FALSE(alt_gr.modifiers.left_alt);
    const HostKeyDown ctrl_shift =
        sdl_keys::hostKeyDown(keysym(SDL_SCANCODE_C, SDLK_c, KMOD_RCTRL | KMOD_LSHIFT));
    EXPECT_TRUE(ctrl_shift.modifiers.ctrl);
    EXPECT_TRUE(ctrl_shift.modifiers.shift);

    EXPECT_TRUE(sdl_keys::isAltEnter(keysym(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)));
    EXPECT_TRUE(sdl_keys::isAltEnter(keysym(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT)));
    EXPECT_FALSE(sdl_keys::isAltEnter(keysym(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL)));
    EXPECT_FALSE(sdl_keys::isAltEnter(keysym(SDL_SCANCODE_E, SDLK_e, KMOD_LALT)));
}

}  // namespace
}  // namespace zelk
