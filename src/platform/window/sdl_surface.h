#pragma once

#include <SDL_surface.h>

#include <cstdint>

#include "platform/window/frame_presenter.h"
#include "platform/window/frame_scaler.h"

namespace zelk {

// The window's surface as the frame is drawn into it: by the presenter where it can write the
// pixels itself, else through SDL's own conversion and scaling.
namespace sdl_surface {

// 32-bit pixels with each colour a byte of its own, in any order (the presenter mixes colours
// byte by byte between whole-number scales), no lock, and room for the picture.
bool takesFrameDirectly(const SDL_Surface* target);
WindowPixels pixelsOf(SDL_Surface* target);
PixelOfColour pixelOfColour(const SDL_PixelFormat* format);

// Any other surface: SDL converts and scales an 8-bit view of the whole frame (its palette
// indices, a row after another) to the largest whole-number scale, centred on black.
void blitScaled(SDL_Surface* target, const std::uint8_t* frame_pixels);

}  // namespace sdl_surface
}  // namespace zelk
