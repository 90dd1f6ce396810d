#include "platform/window/sharp_scaler.h"

#include <algorithm>
#include <cstring>

#include "core/display/colour.h"

namespace zelk {

namespace {

constexpr std::uint32_t kEvenBytes = 0x00FF00FFu;
constexpr unsigned kShareBits = 8;

// a in share 256ths and b in the rest, each byte on its own. Two bytes at a time in 16-bit
// lanes: 255 * 256 fits one. Equal colours stay exactly as they are, whatever the share.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, unsigned share) {
    const unsigned rest = SharpScaler::kWhole - share;
    const std::uint32_t even =
        (((a & kEvenBytes) * share + (b & kEvenBytes) * rest) >> kShareBits) & kEvenBytes;
    const std::uint32_t odd =
        ((((a >> kShareBits) & kEvenBytes) * share + ((b >> kShareBits) & kEvenBytes) * rest) >>
         kShareBits) &
        kEvenBytes;
    return even | (odd << kShareBits);
}

// The device pixels that show something of the frame's pixels from first to end (one past the
// last): their own, and at each end the one that mixes in a neighbour.
template <typename Taps>
SharpScaler::Span spanOf(const Taps& taps, int first_px, int end_px) {
    if (first_px >= end_px) return {};
    const auto reaches = [first_px, end_px](const SharpScaler::Tap& tap) {
        const int last = tap.share == SharpScaler::kWhole ? tap.first : tap.first + 1;
        return last >= first_px && tap.first < end_px;
    };
    const auto begin = std::find_if(taps.begin(), taps.end(), reaches);
    auto end = begin;
    while (end != taps.end() && reaches(*end)) ++end;
    return {static_cast<int>(begin - taps.begin()), static_cast<int>(end - taps.begin())};
}

}  // namespace

// Device pixel i covers the frame from i * frame / picture to (i + 1) * frame / picture, in
// frame pixels: counted in picture_px-ths of a frame pixel, all of it is whole numbers.
std::vector<SharpScaler::Tap> SharpScaler::tapsFor(int frame_px, int picture_px) {
    std::vector<Tap> taps(static_cast<std::size_t>(picture_px));
    const auto frame = static_cast<long long>(frame_px);
    const auto picture = static_cast<long long>(picture_px);
    for (long long i = 0; i < picture; ++i) {
        const long long start = i * frame;
        const long long end = start + frame;
        const long long first = start / picture;
        const long long edge = (first + 1) * picture;
        Tap& tap = taps[static_cast<std::size_t>(i)];
        tap.first = static_cast<std::uint16_t>(first);
        tap.share = static_cast<std::uint16_t>(
            end <= edge ? kWhole : ((edge - start) * kWhole + frame / 2) / frame);
    }
    return taps;
}

SharpScaler::SharpScaler(int width_px, int height_px)
    : width_px_(std::max(width_px, Framebuffer::kWidthPx)),
      height_px_(std::max(height_px, Framebuffer::kHeightPx)),
      columns_(tapsFor(Framebuffer::kWidthPx, width_px_)),
      rows_(tapsFor(Framebuffer::kHeightPx, height_px_)) {}

SharpScaler::Span SharpScaler::columnsOf(int left_px, int right_px) const {
    return spanOf(columns_, std::clamp(left_px, 0, Framebuffer::kWidthPx),
                  std::clamp(right_px, 0, Framebuffer::kWidthPx));
}

SharpScaler::Span SharpScaler::rowsOf(int top_px, int bottom_px) const {
    return spanOf(rows_, std::clamp(top_px, 0, Framebuffer::kHeightPx),
                  std::clamp(bottom_px, 0, Framebuffer::kHeightPx));
}

void SharpScaler::widenRow(FramePixels frame, const PixelOfColour& pixel_of_colour, int y_px,
                           Span columns, std::vector<std::uint32_t>& into) const {
    into.resize(static_cast<std::size_t>(width_px_));
    const std::uint8_t* row = rowOf(frame, std::min(y_px, Framebuffer::kHeightPx - 1));
    const auto colour_at = [&](int x) {
        return pixel_of_colour
            [row[static_cast<std::size_t>(std::min(x, Framebuffer::kWidthPx - 1))] & colour::kMask];
    };
    for (int x = columns.first; x < columns.end; ++x) {
        const Tap tap = columns_[static_cast<std::size_t>(x)];
        const std::uint32_t first = colour_at(tap.first);
        if (tap.share == kWhole) {
            into[static_cast<std::size_t>(x)] = first;
            continue;
        }
        // Mostly black on black, or ink on ink: nothing to mix.
        const std::uint32_t next = colour_at(tap.first + 1);
        into[static_cast<std::size_t>(x)] = first == next ? first : mix(first, next, tap.share);
    }
}

void SharpScaler::draw(FramePixels frame, const PixelOfColour& pixel_of_colour, Span columns,
                       Span rows, std::uint8_t* picture, std::size_t pitch_bytes) {
    columns.first = std::max(columns.first, 0);
    columns.end = std::min(columns.end, width_px_);
    rows.first = std::max(rows.first, 0);
    rows.end = std::min(rows.end, height_px_);
    if (columns.first >= columns.end) return;
    // A new draw may cover other columns than the rows widened last time.
    widened_row_[0] = widened_row_[1] = -1;
    const auto widened = [&](int y_px) -> const std::vector<std::uint32_t>& {
        for (std::size_t i = 0; i < 2; ++i) {
            if (widened_row_[i] == y_px) return widened_[i];
        }
        // The older of the two gives way: rows come in order, each needing this one or the next.
        const std::size_t slot = widened_row_[0] < widened_row_[1] ? 0 : 1;
        widenRow(frame, pixel_of_colour, y_px, columns, widened_[slot]);
        widened_row_[slot] = y_px;
        return widened_[slot];
    };
    const auto width = static_cast<std::size_t>(columns.end - columns.first);
    for (int y = rows.first; y < rows.end; ++y) {
        const Tap tap = rows_[static_cast<std::size_t>(y)];
        auto* out =
            reinterpret_cast<std::uint32_t*>(picture + static_cast<std::size_t>(y) * pitch_bytes) +
            columns.first;
        const std::uint32_t* upper = widened(tap.first).data() + columns.first;
        if (tap.share == kWhole) {
            std::memcpy(out, upper, width * sizeof(std::uint32_t));
            continue;
        }
        const std::uint32_t* lower = widened(tap.first + 1).data() + columns.first;
        for (std::size_t x = 0; x < width; ++x) {
            out[x] = upper[x] == lower[x] ? upper[x] : mix(upper[x], lower[x], tap.share);
        }
    }
}

}  // namespace zelk
