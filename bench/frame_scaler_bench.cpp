// Turning a frame of colour indices into the window's pixels at scale 2 (1280x960), as the
// window does for every shown frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/framebuffer.h"
#include "platform/window/frame_scaler.h"

namespace {

void BM_FrameToWindowAtScale2(benchmark::State& state) {
    constexpr int kScale = 2;
    zelk::Framebuffer frame;
    std::mt19937 random(1234);
    for (auto& pixel : frame.pixels()) pixel = static_cast<std::uint8_t>(random() % 16);
    zelk::PixelOfColour pixel_of_colour{};
    for (std::size_t i = 0; i < pixel_of_colour.size(); ++i)
        pixel_of_colour[i] = zelk::kVgaPaletteRgb[i];
    const std::size_t pitch_bytes = zelk::Framebuffer::kWidthPx * kScale * sizeof(std::uint32_t);
    std::vector<std::uint8_t> window(pitch_bytes * zelk::Framebuffer::kHeightPx * kScale);
    for (auto _ : state) {
        zelk::scaleFrame(frame, pixel_of_colour, kScale, window.data(), pitch_bytes);
        benchmark::DoNotOptimize(window.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameToWindowAtScale2);

}  // namespace
