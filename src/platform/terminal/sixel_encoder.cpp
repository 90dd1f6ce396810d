#include "platform/terminal/sixel_encoder.h"

#include <array>
#include <cstdlib>

#include "core/display/colour.h"

namespace zelk {

namespace {

constexpr int kRowsPerSixel = 6;
constexpr char kFirstSixel = '?';   // 0x3F: no pixel of the six set
constexpr int kShortestRepeat = 4;  // shorter runs are cheaper written out
constexpr int kFullPercent = 100;
constexpr int kFullChannel = 255;

// DCS with a square pixel aspect, pixels left 0 untouched; raster attributes 1:1 follow.
constexpr std::string_view kStart = "\x1bP9;1;0q\"1;1;";
constexpr std::string_view kEnd = "\x1b\\";
constexpr char kColourIntroducer = '#';
constexpr char kRepeatIntroducer = '!';
constexpr char kCarriageReturn = '$';
constexpr char kNextBand = '-';
constexpr std::string_view kRgbColourSpace = ";2;";

void appendRun(std::string& out, char sixel, int count) {
    if (count >= kShortestRepeat) {
        out += kRepeatIntroducer;
        out += std::to_string(count);
        out += sixel;
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

}  // namespace

int SixelEncoder::percentOf(std::uint8_t channel) {
    int best = 0;
    for (int percent = 0; percent <= kFullPercent; ++percent) {
        // The value the terminal makes of a percent, rounded to the nearest as it does.
        const int shown = (percent * kFullChannel + kFullPercent / 2) / kFullPercent;
        const int best_shown = (best * kFullChannel + kFullPercent / 2) / kFullPercent;
        if (std::abs(shown - channel) < std::abs(best_shown - channel)) best = percent;
    }
    return best;
}

std::string SixelEncoder::encode(const Framebuffer& frame, int top_px, int bottom_px, int scale) {
    const int width_px = Framebuffer::kWidthPx * scale;
    const int height_px = (bottom_px - top_px) * scale;
    std::string out(kStart);
    out += std::to_string(width_px) + ";" + std::to_string(height_px);
    for (int c = 0; c < colour::kCount; ++c) {
        const Rgb rgb = rgbOf(c);
        out += kColourIntroducer;
        out += std::to_string(c);
        out += kRgbColourSpace;
        out += std::to_string(percentOf(rgb.red)) + ";" + std::to_string(percentOf(rgb.green)) +
               ";" + std::to_string(percentOf(rgb.blue));
    }

    // For each band of six output rows: per colour, which of the six rows each source column
    // has in that colour.
    std::array<std::array<std::uint8_t, Framebuffer::kWidthPx>, colour::kCount> masks{};
    for (int band_top = 0; band_top < height_px; band_top += kRowsPerSixel) {
        std::array<bool, colour::kCount> used{};
        for (auto& mask : masks) mask.fill(0);
        const int band_rows = std::min(kRowsPerSixel, height_px - band_top);
        for (int k = 0; k < band_rows; ++k) {
            const auto pixels = frame.row(top_px + (band_top + k) / scale);
            const auto bit = static_cast<std::uint8_t>(1u << k);
            for (int x = 0; x < Framebuffer::kWidthPx; ++x) {
                const std::uint8_t c = pixels[static_cast<std::size_t>(x)] & 0x0F;
                masks[c][static_cast<std::size_t>(x)] |= bit;
                used[c] = true;
            }
        }
        bool first_colour = true;
        for (int c = 0; c < colour::kCount; ++c) {
            if (!used[static_cast<std::size_t>(c)]) continue;
            if (!first_colour) out += kCarriageReturn;
            first_colour = false;
            out += kColourIntroducer;
            out += std::to_string(c);
            const auto& mask = masks[static_cast<std::size_t>(c)];
            // Columns past the colour's last pixel are left out: they stay as they are.
            int end = Framebuffer::kWidthPx;
            while (end > 0 && mask[static_cast<std::size_t>(end - 1)] == 0) --end;
            int x = 0;
            while (x < end) {
                const std::uint8_t bits = mask[static_cast<std::size_t>(x)];
                int run = 1;
                while (x + run < end && mask[static_cast<std::size_t>(x + run)] == bits) ++run;
                appendRun(out, static_cast<char>(kFirstSixel + bits), run * scale);
                x += run;
            }
        }
        if (band_top + kRowsPerSixel < height_px) out += kNextBand;
    }
    out += kEnd;
    return out;
}

}  // namespace zelk
