#pragma once

#include <memory>
#include <string_view>

#include "core/ports/platform.h"

// What the window host's module offers the program, through the one function it exports. The
// module and the program are built together, from the same sources and compiler, so C++ types
// cross between them; the version guards against a module of another build found in its place.
namespace zelk {

// How the window fills a size between whole-number scales of the picture.
enum class WindowScalingRule {
    // The largest whole-number scale unless that leaves too much unused, then sharp scaling.
    kSharp,
    // Always the largest whole-number scale, centred on black.
    kWholeNumbers,
};

struct WindowEntry {
    int interface_version = 0;
    // The window host, with the display not yet opened.
    std::unique_ptr<Platform> (*make_platform)(WindowScalingRule rule) = nullptr;
    // The error stop's report in the desktop's message box, once the window has closed.
    void (*show_stop_report_box)(std::string_view report_line, std::string_view meaning) = nullptr;
};

inline constexpr int kWindowInterfaceVersion = 1;
inline constexpr const char* kWindowEntryName = "zelk_window_entry";
using WindowEntryFunction = const WindowEntry*();

}  // namespace zelk
