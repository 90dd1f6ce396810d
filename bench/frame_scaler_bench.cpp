// Turning a frame of colour indices into the window's pixels, as the window does for every
// shown frame: the whole frame at each scale (1280x960 at scale 2), and the two text rows a
// menu step changes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/frame_region.h"
#include "core/framebuffer.h"
#include "platform/window/frame_scaler.h"

namespace {

constexpr int kTextRowHeightPx = 16;

struct ScaledWindow {
    explicit ScaledWindow(int scale)
        : pitch_bytes(zelk::Framebuffer::kWidthPx * static_cast<std::size_t>(scale) *
                      sizeof(std::uint32_t)),
          pixels(pitch_bytes * zelk::Framebuffer::kHeightPx * static_cast<std::size_t>(scale)) {
        std::mt19937 random(1234);
        for (auto& pixel : frame.pixels()) pixel = static_cast<std::uint8_t>(random() % 16);
        for (std::size_t i = 0; i < pixel_of_colour.size(); ++i)
            pixel_of_colour[i] = zelk::kVgaPaletteRgb[i];
    }

    zelk::Framebuffer frame;
    zelk::PixelOfColour pixel_of_colour{};
    std::size_t pitch_bytes;
    std::vector<std::uint8_t> pixels;
};

// Scales 1 to 4 have loops of their own; 5 takes the loop for any scale.
void BM_FrameToWindow(benchmark::State& state) {
    const auto scale = static_cast<int>(state.range(0));
    ScaledWindow window(scale);
    for (auto _ : state) {
        zelk::scaleFrame(window.frame, window.pixel_of_colour, scale, window.pixels.data(),
                         window.pitch_bytes);
        benchmark::DoNotOptimize(window.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(window.pixels.size()));
}
BENCHMARK(BM_FrameToWindow)->ArgName("scale")->DenseRange(1, 5);

// A menu step: the old and the new highlighted entry, two text rows the width of the screen.
void BM_TwoTextRowsToWindowAtScale2(benchmark::State& state) {
    constexpr int kScale = 2;
    ScaledWindow window(kScale);
    const zelk::FrameRegion two_rows{0, kTextRowHeightPx, zelk::Framebuffer::kWidthPx,
                                     3 * kTextRowHeightPx};
    for (auto _ : state) {
        zelk::scaleRegion(window.frame, two_rows, window.pixel_of_colour, kScale,
                          window.pixels.data(), window.pitch_bytes);
        benchmark::DoNotOptimize(window.pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TwoTextRowsToWindowAtScale2);

}  // namespace
