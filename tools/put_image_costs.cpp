// What sets of rectangles cost the X server to take from a window's shared memory, as an SDL2
// window sends them (SDL_UpdateWindowSurfaceRects): for each set, the pixels are written first,
// then a buffer larger than the processor's caches is walked so that the server finds them in
// memory as it would after a frame, and the server's processor time for the sending is counted
// (the scheduler's own count of SERVER_PID). Prints the set, its megabytes and the microseconds.
//
//   put_image_costs SERVER_PID       (DISPLAY naming that X server)
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidthPx = 1280;
constexpr int kHeightPx = 960;
constexpr int kRounds = 100;
constexpr std::size_t kBeyondCachesBytes = std::size_t{64} << 20;
constexpr std::size_t kCacheLineBytes = 64;

std::uint64_t processorNs(long pid) {
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    std::uint64_t ns = 0;
    schedstat >> ns;
    return ns;
}

struct RectangleSet {
    const char* name;
    std::vector<SDL_Rect> rectangles;
};

// Rows of rectangles, as lines of text give: count across, each width by height, a row every
// pitch pixels down.
RectangleSet rows(const char* name, int rows_down, int across, int width_px, int height_px,
                  int pitch_px) {
    RectangleSet set{name, {}};
    const int step_px = across > 1 ? (kWidthPx - width_px) / (across - 1) : 0;
    for (int row = 0; row < rows_down; ++row) {
        for (int i = 0; i < across; ++i) {
            set.rectangles.push_back({i * step_px, row * pitch_px, width_px, height_px});
        }
    }
    return set;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: put_image_costs SERVER_PID\n");
        return 2;
    }
    const long server = std::strtol(argv[1], nullptr, 10);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("put_image_costs", 0, 0, kWidthPx, kHeightPx, 0);
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr) return 1;
    SDL_UpdateWindowSurface(window);
    const std::vector<RectangleSet> sets = {
        rows("the whole window", 1, 1, kWidthPx, kHeightPx, 0),
        rows("24 bands of whole rows, 28 high", 24, 1, kWidthPx, 28, 40),
        rows("24 bands 1152 wide, 28 high", 24, 1, 1152, 28, 40),
        rows("one box 1152x762", 1, 1, 1152, 762, 0),
        rows("72 rectangles 384x28", 24, 3, 384, 28, 40),
        rows("240 rectangles 100x24", 24, 10, 100, 24, 40),
        rows("whole rows, 380 high", 1, 1, kWidthPx, 380, 0),
    };
    std::vector<std::uint8_t> beyond_caches(kBeyondCachesBytes, 1);
    for (const RectangleSet& set : sets) {
        double bytes = 0;
        for (const SDL_Rect& rect : set.rectangles) bytes += 4.0 * rect.w * rect.h;
        std::uint64_t server_ns = 0;
        for (int round = 0; round < kRounds; ++round) {
            for (const SDL_Rect& rect : set.rectangles) {
                for (int y = rect.y; y < rect.y + rect.h; ++y) {
                    auto* row =
                        static_cast<std::uint8_t*>(surface->pixels) +
                        static_cast<std::size_t>(y) * static_cast<std::size_t>(surface->pitch);
                    std::memset(row + rect.x * 4, round, static_cast<std::size_t>(rect.w) * 4);
                }
            }
            for (std::size_t i = 0; i < beyond_caches.size(); i += kCacheLineBytes)
                ++beyond_caches[i];
            const std::uint64_t before = processorNs(server);
            SDL_UpdateWindowSurfaceRects(window, set.rectangles.data(),
                                         static_cast<int>(set.rectangles.size()));
            server_ns += processorNs(server) - before;
        }
        std::printf("%-34s %4zu rectangles %5.2f MB: %6.0f us\n", set.name, set.rectangles.size(),
                    bytes / 1e6, static_cast<double>(server_ns) / 1e3 / kRounds);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
