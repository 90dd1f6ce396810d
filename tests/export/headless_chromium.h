#pragma once

#include <filesystem>
#include <string>

namespace zelk::testing {

// Debian's Chromium, run from the command line without a display, to take a picture of a page
// as a reader's browser shows it. The program is "chromium" on the PATH, or ZELK_CHROMIUM.
class HeadlessChromium {
  public:
    // Each picture is taken with a fresh profile in a folder of its own under this one.
    explicit HeadlessChromium(std::filesystem::path scratch) : scratch_(std::move(scratch)) {}

    struct WindowSize {
        int width_px = 640;
        int height_px = 480;
    };

    // A picture of the top of the page at this device pixel ratio, as a window of this size in
    // CSS pixels shows it. Empty on success, else what went wrong with what Chromium said.
    std::string screenshot(const std::filesystem::path& page, int scale,
                           const std::filesystem::path& picture, WindowSize window);
    std::string screenshot(const std::filesystem::path& page, int scale,
                           const std::filesystem::path& picture) {
        return screenshot(page, scale, picture, WindowSize{});
    }

  private:
    std::string runOnce(const std::filesystem::path& page, int scale,
                        const std::filesystem::path& picture, WindowSize window, bool& hung);

    std::filesystem::path scratch_;
    int runs_ = 0;
};

}  // namespace zelk::testing
