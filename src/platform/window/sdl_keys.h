#pragma once

#include <SDL_keyboard.h>

#include "core/input/key_mapping.h"

namespace zelk {

// SDL's key events as the host keys the PC key rules take.
namespace sdl_keys {

// Keys without a character are told apart by their place on the keyboard, character keys by
// what the layout puts on them.
HostKeyDown hostKeyDown(const SDL_Keysym& keysym);

// The window's own switch to full screen and back, which no screen sees.
bool isAltEnter(const SDL_Keysym& keysym);

}  // namespace sdl_keys
}  // namespace zelk
