// What the terminal host sends and spends: the bytes of a menu step in text cells, of a whole
// screen in sixel and in kitty graphics, the processor time of a page turn in cells, and the
// time from the start of the program to its title on a terminal (a pseudo-terminal read here).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/input/key_press.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_platform.h"
#include "platform/memory/memory_printer_port.h"
#include "platform/terminal/cell_painter.h"
#include "platform/terminal/image_painter.h"
#include "viewer/viewer.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMagazineDirectory = "examples/magazine/";

// The frames the viewer shows for the keys, each with the region that changed, drawn by the
// real screens from the sample magazine.
struct Shown {
    std::vector<Framebuffer> frames;
    std::vector<FrameRegion> regions;
};

Shown framesFor(const std::vector<KeyPress>& keys) {
    MemoryFileSystem files;
    const fs::path folder = fs::path(ZELK_SOURCE_DIR) / "examples" / "magazine";
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files.addFile(std::string(kMagazineDirectory) + entry.path().filename().string(),
                      {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    }
    auto platform = std::make_unique<MemoryPlatform>();
    platform->keepFrames();
    platform->endWhenScriptDone();
    for (const KeyPress key : keys) platform->type(key);
    MemoryPrinterPort printer;
    Viewer(*platform, files, printer).run();
    return {platform->frames(), platform->changedRegions()};
}

std::vector<KeyPress> upToTheMenu() {
    std::vector<KeyPress> keys = {KeyPress::character(key::kEnter)};
    for (const char c : kMagazineDirectory) {
        keys.push_back(KeyPress::character(static_cast<std::uint8_t>(c)));
    }
    keys.push_back(KeyPress::character(key::kEnter));
    return keys;
}

// A step of the menu in cells: the bytes sent for the frame after Down, the menu before it
// already on the terminal.
void BM_CellsMenuStep(benchmark::State& state) {
    std::vector<KeyPress> keys = upToTheMenu();
    keys.push_back(KeyPress::extended(scan::kDown));
    const Shown shown = framesFor(keys);
    const std::size_t last = shown.frames.size() - 1;
    const TerminalGeometry geometry{80, 30, 0, 0};
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CellPainter painter(ColourDepth::kSixteen);
        painter.restart(geometry);
        painter.paint(shown.frames[last - 1], FrameRegion::whole());
        state.ResumeTiming();
        const std::string sent = painter.paint(shown.frames[last], shown.regions[last]);
        bytes = sent.size();
        benchmark::DoNotOptimize(sent.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CellsMenuStep);

// A page turn in cells: the next page of the long article, the page before it on show.
void BM_CellsPageTurn(benchmark::State& state) {
    std::vector<KeyPress> keys = upToTheMenu();
    keys.push_back(KeyPress::extended(scan::kDown));
    keys.push_back(KeyPress::character(key::kEnter));
    keys.push_back(KeyPress::character(key::kEnter));
    const Shown shown = framesFor(keys);
    const std::size_t last = shown.frames.size() - 1;
    CellPainter painter(ColourDepth::kSixteen);
    painter.restart(TerminalGeometry{80, 30, 0, 0});
    std::size_t bytes = 0;
    bool forward = true;
    for (auto _ : state) {
        const std::size_t index = forward ? last : last - 1;
        const std::string sent = painter.paint(shown.frames[index], shown.regions[last]);
        bytes = sent.size();
        forward = !forward;
        benchmark::DoNotOptimize(sent.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CellsPageTurn);

// The whole first page of the long article as one picture, at scale 1, 2 and the largest, 6.
void fullScreen(benchmark::State& state, ImagePainter::Protocol protocol) {
    std::vector<KeyPress> keys = upToTheMenu();
    keys.push_back(KeyPress::extended(scan::kDown));
    keys.push_back(KeyPress::character(key::kEnter));
    const Shown shown = framesFor(keys);
    const int scale = static_cast<int>(state.range(0));
    ImagePainter painter(protocol);
    std::size_t bytes = 0;
    for (auto _ : state) {
        painter.restart(TerminalGeometry{160, 80, 640 * scale, 480 * scale});
        const std::string sent = painter.paint(shown.frames.back(), FrameRegion::whole());
        bytes = sent.size();
        benchmark::DoNotOptimize(sent.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_SixelFullScreen(benchmark::State& state) {
    fullScreen(state, ImagePainter::Protocol::kSixel);
}
BENCHMARK(BM_SixelFullScreen)->Arg(1)->Arg(2)->Arg(6)->Unit(benchmark::kMillisecond);

void BM_KittyFullScreen(benchmark::State& state) {
    fullScreen(state, ImagePainter::Protocol::kKitty);
}
BENCHMARK(BM_KittyFullScreen)->Arg(1)->Arg(2)->Arg(6)->Unit(benchmark::kMillisecond);

// From the start of the program to its first frame, the title at the top, on a terminal: the
// viewer in cells on a pseudo-terminal of 80x30 whose output is read until the title has come. With
// --terminal it asks the terminal first, and this terminal answers the device attributes at
// once, as a real one does.
void titleOnTerminal(benchmark::State& state, const char* option) {
    const std::string viewer = std::string(ZELK_BINARY_DIR) + "/zelkview";
    const std::string_view title = "ZELK MAGAZINE VIEW";
    for (auto _ : state) {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 30;
        int master = -1;
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid == 0) {
            setenv("DISPLAY", "", 1);
            setenv("COLORTERM", "", 1);
            execl(viewer.c_str(), viewer.c_str(), option, static_cast<char*>(nullptr));
            _exit(127);
        }
        std::string seen;
        bool shown = false;
        while (!shown) {
            pollfd readable{master, POLLIN, 0};
            if (poll(&readable, 1, 5000) <= 0) break;
            char buffer[65536];
            const ssize_t count = read(master, buffer, sizeof buffer);
            if (count <= 0) break;
            seen.append(buffer, static_cast<std::size_t>(count));
            if (seen.find("\x1b[c") != std::string::npos) {
                constexpr std::string_view kAnswer = "\x1b[?62;22c";
                [[maybe_unused]] const ssize_t written =
                    write(master, kAnswer.data(), kAnswer.size());
                seen.replace(seen.find("\x1b[c"), 3, "");
            }
            shown = seen.find(title) != std::string::npos;
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        close(master);
        if (!shown) state.SkipWithError("the title did not come");
    }
}

void BM_TitleOnTerminalCells(benchmark::State& state) {
    titleOnTerminal(state, "--terminal=cells");
}
BENCHMARK(BM_TitleOnTerminalCells)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_TitleOnTerminalAsked(benchmark::State& state) {
    titleOnTerminal(state, "--terminal");
}
BENCHMARK(BM_TitleOnTerminalAsked)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelk
