#include "platform/window/frame_scaler.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelk {

namespace {

// The scales a window commonly has (up to a 2560x1920 picture) get a loop of their own: with
// the repeat known when it is compiled, each pixel becomes a run of fixed-length stores instead
// of a call to fill a run of unknown length, which halves the time of a frame.
constexpr int kLargestFixedScale = 4;

struct Area {
    std::size_t left_px;
    std::size_t width_px;
    int top_px;
    int bottom_px;
};

// The region cut to the frame, so that no write can land outside the picture.
Area areaOf(const FrameRegion& region) {
    const int left = std::clamp(region.left_px, 0, Framebuffer::kWidthPx);
    const int right = std::clamp(region.right_px, left, Framebuffer::kWidthPx);
    const int top = std::clamp(region.top_px, 0, Framebuffer::kHeightPx);
    const int bottom = std::clamp(region.bottom_px, top, Framebuffer::kHeightPx);
    return {static_cast<std::size_t>(left), static_cast<std::size_t>(right - left), top, bottom};
}

// Widens one row of the area into the first of its scale rows, then copies that row down.
template <typename WidenRow>
void scaleArea(FramePixels frame, const Area& area, std::size_t scale, std::uint8_t* picture,
               std::size_t pitch_bytes, WidenRow widen_row) {
    const std::size_t row_bytes = area.width_px * scale * sizeof(std::uint32_t);
    std::uint8_t* first_row = picture +
                              static_cast<std::size_t>(area.top_px) * scale * pitch_bytes +
                              area.left_px * scale * sizeof(std::uint32_t);
    for (int y = area.top_px; y < area.bottom_px; ++y) {
        widen_row(rowOf(frame, y) + area.left_px, reinterpret_cast<std::uint32_t*>(first_row));
        for (std::size_t copy = 1; copy < scale; ++copy) {
            std::memcpy(first_row + copy * pitch_bytes, first_row, row_bytes);
        }
        first_row += scale * pitch_bytes;
    }
}

template <std::size_t kScale>
void scaleAreaFixed(FramePixels frame, const Area& area, const PixelOfColour& pixel_of_colour,
                    std::uint8_t* picture, std::size_t pitch_bytes) {
    const std::size_t width_px = area.width_px;
    scaleArea(frame, area, kScale, picture, pitch_bytes,
              [&pixel_of_colour, width_px](const std::uint8_t* in, std::uint32_t* out) {
                  for (std::size_t x = 0; x < width_px; ++x) {
                      const std::uint32_t pixel = pixel_of_colour[in[x] & colour::kMask];
                      for (std::size_t copy = 0; copy < kScale; ++copy) out[copy] = pixel;
                      out += kScale;
                  }
              });
}

// Every pair of neighbouring pixels, for each of the 256 pairs of colours, already widened to
// its 2 * kScale pixels: a chunk's row is then four copies of a length known when compiled.
template <std::size_t kScale>
class WidenedPairs {
  public:
    static constexpr std::size_t kPairPixels = 2 * kScale;
    static constexpr std::size_t kPairBytes = kPairPixels * sizeof(std::uint32_t);

    explicit WidenedPairs(const PixelOfColour& pixel_of_colour) {
        for (std::size_t pair = 0; pair < kPairs; ++pair) {
            std::uint32_t* widened = &pixels_[pair * kPairPixels];
            std::fill_n(widened, kScale, pixel_of_colour[pair % colour::kCount]);
            std::fill_n(widened + kScale, kScale, pixel_of_colour[pair / colour::kCount]);
        }
    }
    const std::uint8_t* entry(std::size_t colours) const {
        return reinterpret_cast<const std::uint8_t*>(&pixels_[colours * kPairPixels]);
    }

  private:
    static constexpr std::size_t kPairs = colour::kCount * colour::kCount;
    alignas(16) std::array<std::uint32_t, kPairs * kPairPixels> pixels_{};
};

constexpr std::size_t kPairsInChunk = kChunkPx / 2;
// The widened entries of a chunk's pixels, two by two.
using EntriesOfChunk = std::array<const std::uint8_t*, kPairsInChunk>;

template <std::size_t kScale, std::size_t... kPairs>
EntriesOfChunk entriesOfChunk(const WidenedPairs<kScale>& widened, const std::uint8_t* in,
                              std::index_sequence<kPairs...>) {
    constexpr unsigned kMask = colour::kCount - 1;
    return {
        widened.entry((in[2 * kPairs] & kMask) | (in[2 * kPairs + 1] & kMask) * colour::kCount)...};
}

template <std::size_t kScale>
void copyChunkRow(std::uint8_t* out, const EntriesOfChunk& entries) {
    constexpr std::size_t kPairBytes = WidenedPairs<kScale>::kPairBytes;
    for (std::size_t k = 0; k < kPairsInChunk; ++k) {
        std::memcpy(out + k * kPairBytes, entries[k], kPairBytes);
    }
}

#if defined(__SSE2__)
// A store past the cache writes 16 bytes, at an address that is a multiple of 16.
constexpr std::size_t kStreamAlignment = 16;
constexpr std::size_t kHalfPiece = kStreamAlignment / 2;

// The 16 bytes of a chunk's widened row from offset on: one load where they lie in one entry
// (pairs of 16 bytes or more), else two halves of 8, each from the entry it falls in.
template <std::size_t kScale, std::size_t kOffset>
__m128i pieceOfChunkRow(const EntriesOfChunk& entries) {
    constexpr std::size_t kPairBytes = WidenedPairs<kScale>::kPairBytes;
    if constexpr (kPairBytes % kStreamAlignment == 0) {
        return _mm_load_si128(
            reinterpret_cast<const __m128i*>(entries[kOffset / kPairBytes] + kOffset % kPairBytes));
    } else {
        constexpr std::size_t kSecond = kOffset + kHalfPiece;
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(
                                      entries[kOffset / kPairBytes] + kOffset % kPairBytes)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(
                                      entries[kSecond / kPairBytes] + kSecond % kPairBytes)));
    }
}

// Stores a chunk's row, widened, past the processor's caches. The window's pixels are read next
// by the display server, not by the viewer, and a store that bypasses the cache does not first
// fetch the line it fills: in a page turn that saves about a third of a millisecond.
template <std::size_t kScale, std::size_t... kPieces>
void streamChunkRow(std::uint8_t* out, const EntriesOfChunk& entries,
                    std::index_sequence<kPieces...>) {
    auto* pieces = reinterpret_cast<__m128i*>(out);
    (_mm_stream_si128(pieces + kPieces,
                      pieceOfChunkRow<kScale, kPieces * kStreamAlignment>(entries)),
     ...);
}
#endif

// The changed chunks one at a time, each row of a chunk written straight from the widened pairs
// (copying the first row down would read back what was just stored).
template <std::size_t kScale>
void scaleChunksFixed(FramePixels frame, int top_px, std::span<const ChunkMask> rows,
                      const PixelOfColour& pixel_of_colour, std::uint8_t* picture,
                      std::size_t pitch_bytes) {
    using Pairs = WidenedPairs<kScale>;
    constexpr std::size_t kChunkBytes = kPairsInChunk * Pairs::kPairBytes;
    const Pairs widened(pixel_of_colour);
#if defined(__SSE2__)
    const bool stream = reinterpret_cast<std::uintptr_t>(picture) % kStreamAlignment == 0 &&
                        pitch_bytes % kStreamAlignment == 0;
#endif
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int y_px = top_px + static_cast<int>(i);
        const std::uint8_t* in = rowOf(frame, y_px);
        std::uint8_t* first_row = picture + static_cast<std::size_t>(y_px) * kScale * pitch_bytes;
        for (std::size_t word = 0; word < rows[i].size(); ++word) {
            for (std::uint64_t bits = rows[i][word]; bits != 0; bits &= bits - 1) {
                const auto chunk =
                    word * kChunkMaskBits + static_cast<std::size_t>(std::countr_zero(bits));
                if (chunk >= kChunksInRow) break;
                const EntriesOfChunk entries = entriesOfChunk(
                    widened, in + chunk * kChunkPx, std::make_index_sequence<kPairsInChunk>{});
                std::uint8_t* out = first_row + chunk * kChunkBytes;
                for (std::size_t row = 0; row < kScale; ++row) {
#if defined(__SSE2__)
                    if (stream) {
                        streamChunkRow<kScale>(
                            out + row * pitch_bytes, entries,
                            std::make_index_sequence<kChunkBytes / kStreamAlignment>{});
                        continue;
                    }
#endif
                    copyChunkRow<kScale>(out + row * pitch_bytes, entries);
                }
            }
        }
    }
#if defined(__SSE2__)
    // The stores past the cache are seen by others in no set order: all of them must be done
    // before the display server is told to read the pixels.
    if (stream) _mm_sfence();
#endif
}

template <std::size_t... kScales>
bool scaleChunksAtFixedScale(std::size_t scale, FramePixels frame, int top_px,
                             std::span<const ChunkMask> rows, const PixelOfColour& pixel_of_colour,
                             std::uint8_t* picture, std::size_t pitch_bytes,
                             std::index_sequence<kScales...>) {
    return (
        (scale == kScales + 1 &&
         (scaleChunksFixed<kScales + 1>(frame, top_px, rows, pixel_of_colour, picture, pitch_bytes),
          true)) ||
        ...);
}

template <std::size_t... kScales>
bool scaleAreaAtFixedScale(std::size_t scale, FramePixels frame, const Area& area,
                           const PixelOfColour& pixel_of_colour, std::uint8_t* picture,
                           std::size_t pitch_bytes, std::index_sequence<kScales...>) {
    return (
        (scale == kScales + 1 &&
         (scaleAreaFixed<kScales + 1>(frame, area, pixel_of_colour, picture, pitch_bytes), true)) ||
        ...);
}

}  // namespace

void scaleRegion(FramePixels frame, const FrameRegion& region, const PixelOfColour& pixel_of_colour,
                 int scale, std::uint8_t* picture, std::size_t pitch_bytes) {
    const Area area = areaOf(region);
    if (scale < 1 || area.width_px == 0 || area.top_px == area.bottom_px) return;
    const auto repeat = static_cast<std::size_t>(scale);
    if (scaleAreaAtFixedScale(repeat, frame, area, pixel_of_colour, picture, pitch_bytes,
                              std::make_index_sequence<kLargestFixedScale>{})) {
        return;
    }
    const std::size_t width_px = area.width_px;
    scaleArea(frame, area, repeat, picture, pitch_bytes,
              [&pixel_of_colour, width_px, repeat](const std::uint8_t* in, std::uint32_t* out) {
                  for (std::size_t x = 0; x < width_px; ++x) {
                      out = std::fill_n(out, repeat, pixel_of_colour[in[x] & colour::kMask]);
                  }
              });
}

void scaleChunks(FramePixels frame, int top_px, std::span<const ChunkMask> rows,
                 const PixelOfColour& pixel_of_colour, int scale, std::uint8_t* picture,
                 std::size_t pitch_bytes) {
    if (scale < 1 || top_px < 0) return;
    rows = rows.first(std::min(
        rows.size(), static_cast<std::size_t>(std::max(0, Framebuffer::kHeightPx - top_px))));
    const auto repeat = static_cast<std::size_t>(scale);
    if (scaleChunksAtFixedScale(repeat, frame, top_px, rows, pixel_of_colour, picture, pitch_bytes,
                                std::make_index_sequence<kLargestFixedScale>{})) {
        return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int y_px = top_px + static_cast<int>(i);
        for (std::size_t word = 0; word < rows[i].size(); ++word) {
            for (std::uint64_t bits = rows[i][word]; bits != 0; bits &= bits - 1) {
                const int chunk = static_cast<int>(word) * kChunkMaskBits + std::countr_zero(bits);
                if (chunk >= kChunksInRow) break;
                scaleRegion(frame, {chunk * kChunkPx, y_px, (chunk + 1) * kChunkPx, y_px + 1},
                            pixel_of_colour, scale, picture, pitch_bytes);
            }
        }
    }
}

void scaleFrame(FramePixels frame, const PixelOfColour& pixel_of_colour, int scale,
                std::uint8_t* picture, std::size_t pitch_bytes) {
    scaleRegion(frame, FrameRegion::whole(), pixel_of_colour, scale, picture, pitch_bytes);
}

}  // namespace zelk
