/*
 * Collects coloured lines and replays them through a new console on a memory platform, so the
 * console itself decides how a long line wraps.
 */
#include "export/screen_lines.h"

#include "core/console/console.h"
#include "platform/memory/memory_platform.h"

namespace zelk {

void ScreenLines::add(int colour, std::string_view bytes, std::string_view link) {
    lines_.push_back({colour, std::string(bytes), std::string(link)});
}

int ScreenLines::rowsTaken(std::size_t length) {
    // With 80 columns, 79 bytes take 1 row, 80 take 2 and none take 1.
    return static_cast<int>(length / static_cast<std::size_t>(grid::kColumns)) + 1;
}

Framebuffer ScreenLines::draw() const {
    MemoryPlatform platform;
    Console console(platform);
    console.open();
    for (const Line& line : lines_) {
        console.setColour(line.colour);
        console.write(line.bytes);
        console.endLine();
    }
    return console.framebuffer();
}

}  // namespace zelk
