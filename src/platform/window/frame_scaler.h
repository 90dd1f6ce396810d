#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/display/colour.h"
#include "core/display/frame_region.h"
#include "core/display/framebuffer.h"

namespace zelk {

// The 32-bit pixel value of each palette colour in the window's own pixel format.
using PixelOfColour = std::array<std::uint32_t, colour::kCount>;

// The colour indices of a whole frame, row after row: a Framebuffer's pixels, or the plain copy
// the window's presenter keeps of what it shows.
using FramePixels = std::span<const std::uint8_t, Framebuffer::kWidthPx * Framebuffer::kHeightPx>;

inline FramePixels pixelsOf(const Framebuffer& frame) {
    return frame.pixels().first<FramePixels::extent>();
}

inline const std::uint8_t* rowOf(FramePixels frame, int y_px) {
    return frame.data() + static_cast<std::size_t>(y_px) * Framebuffer::kWidthPx;
}

// Writes the part of the frame inside region into 32-bit pixels at a whole-number scale,
// nearest neighbour: each pixel repeated scale times across and each widened row copied scale
// times down. picture points at the top-left pixel of the whole 640*scale by 480*scale picture
// and pitch_bytes is the length of a row there; only the scaled region's pixels are written.
void scaleRegion(FramePixels frame, const FrameRegion& region, const PixelOfColour& pixel_of_colour,
                 int scale, std::uint8_t* picture, std::size_t pitch_bytes);

// A row of the frame in chunks of 8 pixels, one bit for each: the unit in which a frame is
// compared with the one shown before, and converted where it differs.
inline constexpr int kChunkPx = 8;
inline constexpr int kChunksInRow = Framebuffer::kWidthPx / kChunkPx;
inline constexpr int kChunkMaskBits = 64;
using ChunkMask = std::array<std::uint64_t, (kChunksInRow + kChunkMaskBits - 1) / kChunkMaskBits>;
static_assert(Framebuffer::kWidthPx % kChunkPx == 0);

// Writes the chunks whose bits are set, as scaleRegion writes them: rows[i] marks the chunks of
// the frame's row top_px + i. Rows beyond the frame, and bits beyond a row, are left out.
void scaleChunks(FramePixels frame, int top_px, std::span<const ChunkMask> rows,
                 const PixelOfColour& pixel_of_colour, int scale, std::uint8_t* picture,
                 std::size_t pitch_bytes);

// The whole frame, as scaleRegion writes it.
void scaleFrame(FramePixels frame, const PixelOfColour& pixel_of_colour, int scale,
                std::uint8_t* picture, std::size_t pitch_bytes);

}  // namespace zelk
