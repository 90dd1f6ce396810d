// The window host's module: its one exported function hands the program the host's factory.
// Everything else in the module is hidden, so its copy of the core is its own.
#include "platform/window_loader/window_entry.h"

#include <memory>
#include <string_view>

#include "platform/window/frame_presenter.h"
#include "platform/window/sdl_platform.h"
#include "platform/window/stop_report_box.h"

namespace zelk {
namespace {

std::unique_ptr<Platform> makePlatform(WindowScalingRule rule) {
    return std::make_unique<SdlPlatform>(rule == WindowScalingRule::kWholeNumbers
                                             ? PictureScaling::kWholeNumbers
                                             : PictureScaling::kSharp);
}

void showBox(std::string_view report_line, std::string_view meaning) {
    showStopReportBox(report_line, meaning);
}

constexpr WindowEntry kEntry{kWindowInterfaceVersion, makePlatform, showBox};

}  // namespace
}  // namespace zelk

extern "C" __attribute__((visibility("default"))) const zelk::WindowEntry* zelk_window_entry() {
    return &zelk::kEntry;
}
