#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zelk {

inline constexpr int kLastEntryIndex = 100;  // entries 1 to 100; index 0 is never used
inline constexpr int kPageLines = 24;        // page lines 1 to 24; index 0 is never used
inline constexpr int kTitleBitmapWords = 1001;

// The whole program state, one record for the whole run. Every screen gets it by reference;
// everything that passes from one screen to the next lives here.
struct ViewerState {
    std::string magazine_directory;  // a plain prefix of every file name, used as typed
    float entry_count = 0.0f;        // the catalogue's count line; need not be whole
    std::array<std::string, kLastEntryIndex + 1> entries{};
    float menu_row = 1.0f;   // screen row of the highlight
    float selection = 1.0f;  // index of the highlighted entry
    std::array<std::string, kPageLines + 1> page_buffer{};
    float line_count = 0.0f;  // lines of the page on screen
    std::array<std::int16_t, kTitleBitmapWords> title_bitmap{};
};

// Checked access to the fixed tables: an index outside them is error 9 at the given location.
std::string& catalogueEntry(ViewerState& state, int index, int location);
const std::string& catalogueEntry(const ViewerState& state, int index, int location);
std::string& pageLine(ViewerState& state, int index, int location);

}  // namespace zelk
