/*
 * Converts a rectangle of one-byte colours to and from 16-bit words, splitting each pixel row into
 * four one-bit planes. Storing and loading walk rows, planes and bytes in the same order behind
 * one running byte offset, so a change to one loop needs the same change in the other. Both
 * compare the buffer with the same size formula before they touch any plane data, and throw
 * FatalError when it is short. Bytes are picked out of words by arithmetic, so the layout does not
 * depend on the host's byte order.
 */
#include "core/display/screen_block.h"

#include <utility>

#include "core/errors/error_number.h"
#include "core/errors/fatal_error.h"
#include "core/errors/location.h"

namespace zelk {

namespace {

constexpr int kPlanes = 4;
constexpr std::size_t kHeaderBytes = 4;

// Rounds up to whole bytes: a width of 8 gives 1, a width of 10 gives (10 + 7) / 8 = 2.
std::size_t planeRowBytes(int width_px) {
    return (static_cast<std::size_t>(width_px) + 7) / 8;
}

std::uint8_t byteAt(std::span<const std::int16_t> words, std::size_t offset) {
    const auto word = static_cast<std::uint16_t>(words[offset / 2]);
    return static_cast<std::uint8_t>(offset % 2 == 0 ? word & 0xFF : word >> 8);
}

// Replaces one half of the word and keeps the other: 0xAB put at an odd offset into 0x1234 gives
// 0xAB34.
void setByte(std::span<std::int16_t> words, std::size_t offset, std::uint8_t value) {
    auto word = static_cast<std::uint16_t>(words[offset / 2]);
    word = offset % 2 == 0 ? static_cast<std::uint16_t>((word & 0xFF00) | value)
                           : static_cast<std::uint16_t>((word & 0x00FF) | (value << 8));
    words[offset / 2] = static_cast<std::int16_t>(word);
}

// Words needed to hold a stored form of this many bytes; an odd last byte takes a whole word.
std::size_t wordsFor(std::size_t bytes) {
    return (bytes + 1) / 2;
}

}  // namespace

// The vector must hold width times height colours, row after row, because at() computes its index
// from that layout.
ScreenBlock::ScreenBlock(int width_px, int height_px, std::vector<std::uint8_t> colours)
    : width_px_(width_px), height_px_(height_px), colours_(std::move(colours)) {}

// A block of 10 by 3 takes 4 + 4 * 2 * 3 = 28 bytes, which is 14 words.
std::size_t ScreenBlock::storedSizeBytes(int width_px, int height_px) {
    return kHeaderBytes + kPlanes * planeRowBytes(width_px) * static_cast<std::size_t>(height_px);
}

void ScreenBlock::store(std::span<std::int16_t> words) const {
    // A buffer that is too small is the same failure as a capture beyond the capacity.
    if (words.size() < wordsFor(storedSizeBytes())) {
        throw FatalError(error::kIllegalFunctionCall, location::kScreenBlockStore);
    }
    words[0] = static_cast<std::int16_t>(width_px_);
    words[1] = static_cast<std::int16_t>(height_px_);
    const std::size_t row_bytes = planeRowBytes(width_px_);
    std::size_t offset = kHeaderBytes;
    for (int y = 0; y < height_px_; ++y) {
        for (int plane = kPlanes - 1; plane >= 0; --plane) {
            for (std::size_t b = 0; b < row_bytes; ++b) {
                std::uint8_t bits = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int x = static_cast<int>(b * 8) + bit;
                    // The width test must come first: past the right edge at() would read the next
                    // row's pixel, or beyond the last one.
                    if (x < width_px_ && (at(x, y) >> plane & 1)) {
                        bits = static_cast<std::uint8_t>(bits | 0x80 >> bit);
                    }
                }
                setByte(words, offset++, bits);
            }
        }
    }
}

ScreenBlock ScreenBlock::load(std::span<const std::int16_t> words) {
    // The size words come from the buffer itself: a buffer that does not hold the block they
    // announce must not be read past its end.
    if (words.size() < wordsFor(kHeaderBytes)) {
        throw FatalError(error::kIllegalFunctionCall, location::kScreenBlockLoad);
    }
    // Going through the unsigned type undoes the wrap made in storing: a width of 40000 is kept as
    // -25536 and comes back as 40000.
    const int width_px = static_cast<std::uint16_t>(words[0]);
    const int height_px = static_cast<std::uint16_t>(words[1]);
    if (words.size() < wordsFor(storedSizeBytes(width_px, height_px))) {
        throw FatalError(error::kIllegalFunctionCall, location::kScreenBlockLoadSize);
    }
    const std::size_t row_bytes = planeRowBytes(width_px);
    // Starts at zero because each plane only ORs its bit in; colour 9 is built from planes 3 and
    // 0.
    std::vector<std::uint8_t> colours(static_cast<std::size_t>(width_px) *
                                      static_cast<std::size_t>(height_px));
    std::size_t offset = kHeaderBytes;
    for (int y = 0; y < height_px; ++y) {
        for (int plane = kPlanes - 1; plane >= 0; --plane) {
            for (std::size_t b = 0; b < row_bytes; ++b) {
                const std::uint8_t bits = byteAt(words, offset++);
                for (int bit = 0; bit < 8; ++bit) {
                    const int x = static_cast<int>(b * 8) + bit;
                    if (x < width_px && (bits & (0x80 >> bit))) {
                        colours[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_px) +
                                static_cast<std::size_t>(x)] |=
                            static_cast<std::uint8_t>(1 << plane);
                    }
                }
            }
        }
    }
    return ScreenBlock(width_px, height_px, std::move(colours));
}

}  // namespace zelk
