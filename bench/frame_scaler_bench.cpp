// Turning a frame of colour indices into the window's pixels, as the window does for every
// shown frame: the whole frame at each scale (1280x960 at scale 2), the two text rows a menu
// step changes, and a page turn through the presenter, which converts only what differs; and
// the same between whole-number scales, sharply scaled to a 1920x1080 full screen.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/console/console.h"
#include "core/display/colour.h"
#include "core/display/frame_region.h"
#include "core/display/framebuffer.h"
#include "platform/memory/memory_platform.h"
#include "platform/window/frame_presenter.h"
#include "platform/window/frame_scaler.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
        zelk::scaleFrame(zelk::pixelsOf(window.frame), window.pixel_of_colour, scale,
                         window.pixels.data(), window.pitch_bytes);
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
        zelk::scaleRegion(zelk::pixelsOf(window.frame), two_rows, window.pixel_of_colour, kScale,
                          window.pixels.data(), window.pitch_bytes);
        benchmark::DoNotOptimize(window.pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TwoTextRowsToWindowAtScale2);

// Pages of 24 lines of words, drawn by the console as the pager draws them.
std::vector<zelk::Framebuffer> pagesOfText(int count) {
    std::mt19937 random(1234);
    const std::vector<std::string> words = {"the",  "plain", "text", "file",    "of",
                                            "disk", "a",     "long", "history", "magazine"};
    zelk::MemoryPlatform platform;
    zelk::Console console(platform);
    console.open();
    std::vector<zelk::Framebuffer> pages;
    for (int page = 0; page < count; ++page) {
        console.clear();
        console.moveTo(1, 1);
        for (int line = 0; line < 24; ++line) {
            std::string text;
            while (text.size() < 60 + random() % 15) text += words[random() % words.size()] + " ";
            console.write(text);
            console.endLine();
        }
        pages.push_back(console.framebuffer());
    }
    return pages;
}

// A page turn at scale 2: the region is the whole screen (the pager clears it), the presenter
// finds and converts the cells that differ from the page before.
void BM_PageTurnThroughPresenterAtScale2(benchmark::State& state) {
    constexpr int kScale = 2;
    ScaledWindow window(kScale);
    const zelk::WindowPixels pixels{window.pixels.data(), window.pitch_bytes,
                                    zelk::Framebuffer::kWidthPx * kScale,
                                    zelk::Framebuffer::kHeightPx * kScale};
    const std::vector<zelk::Framebuffer> pages = pagesOfText(8);
    zelk::FramePresenter presenter;
    presenter.takeFrame(pages.back(), zelk::FrameRegion::whole());
    presenter.draw(pixels, window.pixel_of_colour);
    std::size_t page = 0;
    for (auto _ : state) {
        presenter.takeFrame(pages[page], zelk::FrameRegion::whole());
        benchmark::DoNotOptimize(presenter.draw(pixels, window.pixel_of_colour).data());
        benchmark::ClobberMemory();
        page = (page + 1) % pages.size();
    }
}
BENCHMARK(BM_PageTurnThroughPresenterAtScale2);

}  // namespace

namespace {

// Full screen on a 1920x1080 display: the picture scaled sharply to 1440x1080 (a mixed column
// or row wherever a pixel edge falls inside a device pixel). The whole frame, as after a
// resize, and a page turn, which converts only the bands that differ.
struct FullHdWindow {
    static constexpr int kWidthPx = 1920;
    static constexpr int kHeightPx = 1080;
    FullHdWindow()
        : pixels(static_cast<std::size_t>(kWidthPx) * kHeightPx * sizeof(std::uint32_t)),
          window{pixels.data(), kWidthPx * sizeof(std::uint32_t), kWidthPx, kHeightPx} {
        for (std::size_t i = 0; i < pixel_of_colour.size(); ++i)
            pixel_of_colour[i] = zelk::kVgaPaletteRgb[i];
    }
    std::vector<std::uint8_t> pixels;
    zelk::WindowPixels window;
    zelk::PixelOfColour pixel_of_colour{};
};

void BM_SharpFrameToFullHdWindow(benchmark::State& state) {
    FullHdWindow screen;
    const std::vector<zelk::Framebuffer> pages = pagesOfText(2);
    zelk::FramePresenter presenter;
    presenter.takeFrame(pages[0], zelk::FrameRegion::whole());
    for (auto _ : state) {
        presenter.redrawAll();
        benchmark::DoNotOptimize(presenter.draw(screen.window, screen.pixel_of_colour).data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SharpFrameToFullHdWindow)->Unit(benchmark::kMillisecond);

void BM_SharpPageTurnToFullHdWindow(benchmark::State& state) {
    FullHdWindow screen;
    const std::vector<zelk::Framebuffer> pages = pagesOfText(8);
    zelk::FramePresenter presenter;
    presenter.takeFrame(pages.back(), zelk::FrameRegion::whole());
    presenter.draw(screen.window, screen.pixel_of_colour);
    std::size_t page = 0;
    for (auto _ : state) {
        presenter.takeFrame(pages[page], zelk::FrameRegion::whole());
        benchmark::DoNotOptimize(presenter.draw(screen.window, screen.pixel_of_colour).data());
        benchmark::ClobberMemory();
        page = (page + 1) % pages.size();
    }
}
BENCHMARK(BM_SharpPageTurnToFullHdWindow)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The machine's memory bandwidth, the bound on converting and sending a frame's pixels: a copy
// of a buffer the size of a 1280x960 window (which the processor's last-level cache holds) and
// of one of 256 MiB (which it does not), and stores that bypass the cache, as the scaler writes
// the window's rows. Bytes processed count what is written.
constexpr std::size_t kWindowBytes = 1280 * 960 * sizeof(std::uint32_t);
constexpr std::size_t kBeyondCacheBytes = std::size_t{256} << 20;

void BM_CopyMemory(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> from(bytes, 1);
    std::vector<std::uint8_t> to(bytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_CopyMemory)
    ->Arg(static_cast<std::int64_t>(kWindowBytes))
    ->Arg(static_cast<std::int64_t>(kBeyondCacheBytes));

#if defined(__SSE2__)
void BM_StoresPastTheCache(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    constexpr std::size_t kPieceBytes = sizeof(__m128i);
    const std::size_t pieces = bytes / kPieceBytes;
    std::vector<std::uint8_t> buffer(bytes + kPieceBytes);
    const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(buffer.data()) % kPieceBytes;
    auto* to =
        reinterpret_cast<__m128i*>(buffer.data() + (kPieceBytes - misalignment) % kPieceBytes);
    const __m128i value = _mm_set1_epi32(0x00AA00AA);
    for (auto _ : state) {
        for (std::size_t i = 0; i < pieces; ++i) _mm_stream_si128(to + i, value);
        _mm_sfence();
        benchmark::DoNotOptimize(to);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_StoresPastTheCache)
    ->Arg(static_cast<std::int64_t>(kWindowBytes))
    ->Arg(static_cast<std::int64_t>(kBeyondCacheBytes));
#endif

}  // namespace
