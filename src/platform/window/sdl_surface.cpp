/*
 * Serves two ways of getting a frame into a window surface, with takesFrameDirectly telling which
 * one fits. On the direct way, pixelsOf lends out the surface's memory and pixelOfColour gives the
 * values to store there. On the other, blitScaled paints the border and leaves conversion and
 * scaling to SDL. No state is kept between calls, so a changed surface needs its test and table
 * anew.
 */
#include "platform/window/sdl_surface.h"

#include <array>

#include "core/display/colour.h"
#include "core/display/framebuffer.h"

namespace zelk::sdl_surface {
namespace {

constexpr int kIndexedBitsPerPixel = 8;

std::uint32_t mapRgb(const SDL_PixelFormat* format, Rgb rgb) {
    return SDL_MapRGB(format, rgb.red, rgb.green, rgb.blue);
}

// Four bytes a pixel are not enough: a 10-bit channel with mask 0x3FF00000 has them too, but
// straddles bytes and fails here.
bool hasByteChannels(const SDL_PixelFormat* format) {
    const auto whole_byte = [](std::uint32_t mask) {
        return mask == 0xFFu || mask == 0xFF00u || mask == 0xFF0000u || mask == 0xFF000000u;
    };
    return format->BytesPerPixel == sizeof(std::uint32_t) && whole_byte(format->Rmask) &&
           whole_byte(format->Gmask) && whole_byte(format->Bmask);
}

// Where the picture goes in the window: at the largest whole-number scale, centred.
SDL_Rect pictureIn(const SDL_Surface* target) {
    // An odd remainder goes right and below: 5 spare columns leave 2 on the left and 3 on the
    // right.
    const int scale = FramePresenter::scaleFor(target->w, target->h);
    const int width_px = Framebuffer::kWidthPx * scale;
    const int height_px = Framebuffer::kHeightPx * scale;
    return {(target->w - width_px) / 2, (target->h - height_px) / 2, width_px, height_px};
}

// Paints black what the picture leaves of the window; the picture covers the rest itself, so
// a frame writes each pixel of the window once.
void fillAround(SDL_Surface* target, const SDL_Rect& picture) {
    const Uint32 black = mapRgb(target->format, rgbOf(colour::kBlack));
    const int right = picture.x + picture.w;
    const int bottom = picture.y + picture.h;
    // The upper and lower bands take the full width, the side bands only the picture's height, so
    // no corner is painted twice.
    const std::array<SDL_Rect, 4> bands = {{
        {0, 0, target->w, picture.y},
        {0, bottom, target->w, target->h - bottom},
        {0, picture.y, picture.x, picture.h},
        {right, picture.y, target->w - right, picture.h},
    }};
    for (const SDL_Rect& band : bands) {
        if (band.w > 0 && band.h > 0) SDL_FillRect(target, &band, black);
    }
}

}  // namespace

bool takesFrameDirectly(const SDL_Surface* target) {
    return hasByteChannels(target->format) && !SDL_MUSTLOCK(target) &&
           FramePresenter::fits(target->w, target->h);
}

// The result points into the surface and is good only while that surface lives.
WindowPixels pixelsOf(SDL_Surface* target) {
    return {static_cast<std::uint8_t*>(target->pixels), static_cast<std::size_t>(target->pitch),
            target->w, target->h};
}

// SDL_MapRGB sets any alpha bits to opaque, so entries can be stored as they are.
PixelOfColour pixelOfColour(const SDL_PixelFormat* format) {
    PixelOfColour pixel_of_colour{};
    for (std::size_t i = 0; i < pixel_of_colour.size(); ++i) {
        pixel_of_colour[i] = mapRgb(format, kVgaPalette[i]);
    }
    return pixel_of_colour;
}

void blitScaled(SDL_Surface* target, const std::uint8_t* frame_pixels) {
    SDL_Rect destination = pictureIn(target);
    fillAround(target, destination);
    // SDL reads the pixels only; its surface type just has no const view.
    SDL_Surface* indexed = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(frame_pixels), Framebuffer::kWidthPx, Framebuffer::kHeightPx,
        kIndexedBitsPerPixel, Framebuffer::kWidthPx, SDL_PIXELFORMAT_INDEX8);
    // The border is already black here, but the picture's area keeps what it had.
    if (indexed == nullptr) return;
    std::array<SDL_Color, colour::kCount> palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const Rgb rgb = kVgaPalette[i];
        palette[i] = SDL_Color{rgb.red, rgb.green, rgb.blue, SDL_ALPHA_OPAQUE};
    }
    SDL_SetPaletteColors(indexed->format->palette, palette.data(), 0, colour::kCount);
    SDL_BlitScaled(indexed, nullptr, target, &destination);
    // Frees only the wrapper: SDL leaves pixels it was handed to their owner.
    SDL_FreeSurface(indexed);
}

}  // namespace zelk::sdl_surface
