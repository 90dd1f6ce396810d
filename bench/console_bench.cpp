// What the screens spend in the console: a full screen of text, the title slide's step, a
// scroll. The title's pair of placements must stay well under one clock tick (54.9 ms).
#include <benchmark/benchmark.h>

#include <string>

#include "core/console/console.h"
#include "core/display/colour.h"
#include "platform/memory/memory_platform.h"

namespace zelk {
namespace {

constexpr int kTitleLeftPx = 200;
constexpr int kTitleTopPx = 1;
constexpr int kTitleRightPx = 380;
constexpr int kTitleBottomPx = 20;
constexpr std::size_t kTitleCapacityBytes = 2002;

void BM_FullScreenOfText(benchmark::State& state) {
    MemoryPlatform platform;
    Console console(platform);
    console.open();
    std::string line;
    for (int column = 0; column < grid::kColumns; ++column) {
        line.push_back(static_cast<char>('A' + column % 26));
    }
    for (auto _ : state) {
        console.clear();
        for (int row = 1; row <= grid::kRows; ++row) {
            console.moveTo(row, 1);
            console.setColour(row % 2 ? colour::kYellow : colour::kBrightWhite);
            console.write(line);
        }
        benchmark::DoNotOptimize(console.framebuffer().at(0, 0));
    }
    state.SetItemsProcessed(state.iterations() * grid::kRows * grid::kColumns);
}
BENCHMARK(BM_FullScreenOfText);

// One step of the slide: take the title away at its old place, show it one row lower.
void BM_TitlePairOfXorPlacements(benchmark::State& state) {
    MemoryPlatform platform;
    Console console(platform);
    console.open();
    console.moveTo(1, 26);
    console.setColour(colour::kLightMagenta);
    console.write("Z E L K   M A G A Z I N E");
    const ScreenBlock title = console.captureBlock(kTitleLeftPx, kTitleTopPx, kTitleRightPx,
                                                   kTitleBottomPx, kTitleCapacityBytes);
    int top_px = 100;
    for (auto _ : state) {
        console.xorBlock(kTitleLeftPx, top_px, title);
        console.xorBlock(kTitleLeftPx, top_px + 1, title);
        top_px = top_px == 400 ? 100 : top_px + 1;
        benchmark::DoNotOptimize(console.framebuffer().at(kTitleLeftPx, top_px));
    }
}
BENCHMARK(BM_TitlePairOfXorPlacements);

void BM_Scroll(benchmark::State& state) {
    MemoryPlatform platform;
    Console console(platform);
    console.open();
    console.moveTo(grid::kRows, 1);
    for (auto _ : state) {
        console.endLine();
        benchmark::DoNotOptimize(console.framebuffer().at(0, 0));
    }
}
BENCHMARK(BM_Scroll);

}  // namespace
}  // namespace zelk
