/*
 * Checks a drawn screen against a stored PNG by colour index. The reference is rewritten in update
 * mode, created when absent, and otherwise decoded and compared; a mismatch saves the drawn screen
 * and reports where the first difference lies. Both kinds of picture are written through one
 * helper that turns the PNG writer's error text into a test result, so a failed write shows up in
 * the outcome.
 */
#include "support/image_compare.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "core/console/console.h"
#include "support/png_image.h"

namespace zelk::testing {

namespace {

::testing::AssertionResult writeOrFail(const Framebuffer& frame,
                                       const std::filesystem::path& path) {
    // The error is dropped because writePng gives its own message when the folder is still absent.
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    const std::string error = writePng(frame, path);
    if (!error.empty()) return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult matchesGolden(const Framebuffer& frame, std::string_view name,
                                         const GoldenFolders& folders, GoldenMode mode) {
    const std::filesystem::path reference = folders.reference / (std::string(name) + ".png");
    if (mode == GoldenMode::kUpdate) return writeOrFail(frame, reference);

    if (!std::filesystem::exists(reference)) {
        const auto written = writeOrFail(frame, reference);
        if (!written) return written;
        return ::testing::AssertionFailure()
               << "no reference picture; wrote " << reference.string()
               << ": look at it, and commit it if it shows the screen as it should be";
    }
    const PngReadResult expected = readPng(reference);
    if (!expected.frame) return ::testing::AssertionFailure() << expected.error;
    // A picture left by an earlier failing run would otherwise outlive the fix.
    const std::filesystem::path actual = folders.actual / (std::string(name) + "-ACTUAL.png");
    std::error_code ignored;
    std::filesystem::remove(actual, ignored);

    const auto& want = expected.frame->pixels();
    const auto& got = frame.pixels();
    std::size_t first = want.size();
    std::size_t differing = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (want[i] == got[i]) continue;
        if (differing == 0) first = i;
        ++differing;
    }
    if (differing == 0) return ::testing::AssertionSuccess();

    const auto written = writeOrFail(frame, actual);
    // Pixels lie row after row: with 640 to a row, index 1290 is x 10, y 2. In cells of 8 by 16
    // that is row 1, column 2, since the message counts cells from 1.
    const int x_px = static_cast<int>(first % Framebuffer::kWidthPx);
    const int y_px = static_cast<int>(first / Framebuffer::kWidthPx);
    auto failure = ::testing::AssertionFailure();
    failure << name << " differs from " << reference.string() << " in " << differing
            << " pixels; the first is (" << x_px << ", " << y_px << ") in the cell at row "
            << y_px / grid::kCellHeightPx + 1 << ", column " << x_px / grid::kCellWidthPx + 1
            << ": expected colour " << static_cast<int>(want[first]) << ", actual "
            << static_cast<int>(got[first]) << ". ";
    // A failed write adds its error but keeps the mismatch report.
    if (written) {
        failure << "The screen as drawn now is " << actual.string();
    } else {
        failure << written.message();
    }
    return failure;
}

// Only the exact text 1 selects updating; unset, empty or any other value compares.
GoldenMode goldenModeFromEnvironment() {
    const char* update = std::getenv("ZELK_UPDATE_GOLDEN");
    return update != nullptr && std::string(update) == "1" ? GoldenMode::kUpdate
                                                           : GoldenMode::kCompare;
}

}  // namespace zelk::testing
