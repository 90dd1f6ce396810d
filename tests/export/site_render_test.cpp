// Each exported page, as a browser shows it at 1x and at 2x, must be its picture pixel for
// pixel, and the picture the viewer's own screen of that page. Chromium renders the pages from
// the command line; a few representative pages are rendered, every page being exported.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

#include "core/display/colour.h"
#include "export/site_export.h"
#include "export_fixture.h"
#include "headless_chromium.h"
#include "platform/memory/memory_file_system.h"
#include "platform/posix/posix_file_system.h"
#include "support/image_compare.h"
#include "support/png_image.h"
#include "support/rgb_picture.h"
#include "support/temp_folder.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;

enum class Magazine { kSample, kAwkward };

struct RenderedPage {
    Magazine magazine;
    int article;
    int page;
    const char* what;
};

void PrintTo(const RenderedPage& page, std::ostream* out) {
    *out << page.what;
}

// The sample's feature, box art, rows of exactly 80 characters and long paragraphs; the
// awkward magazine's every glyph, wraps at the last column, and a line longer than a screen
// on its first and on its second page.
constexpr RenderedPage kPages[] = {
    {Magazine::kSample, 2, 1, "feature"},     {Magazine::kSample, 3, 1, "box_art"},
    {Magazine::kSample, 4, 1, "full_rows"},   {Magazine::kSample, 6, 1, "paragraphs"},
    {Magazine::kAwkward, 1, 1, "all_glyphs"}, {Magazine::kAwkward, 2, 1, "wraps"},
    {Magazine::kAwkward, 3, 1, "long_line"},  {Magazine::kAwkward, 3, 2, "long_line_rest"},
};

// One export of each magazine per test program, into a folder of its own.
class Exports {
  public:
    static Exports& get() {
        static Exports exports;
        return exports;
    }
    fs::path folder(Magazine magazine) const {
        return magazine == Magazine::kSample ? fs::path(scratch_ / "sample")
                                             : fs::path(scratch_ / "awkward");
    }
    fs::path scratch() const { return scratch_.path(); }
    int sample_status = -1;
    int awkward_status = -1;

  private:
    Exports() {
        PosixFileSystem host;
        sample_status = testing::exportInto(host, testing::sampleFolder(), scratch_ / "sample");
        MemoryFileSystem memory;
        testing::addAwkwardMagazine(memory);
        awkward_status = testing::exportInto(memory, "", scratch_ / "awkward");
    }
    testing::TempFolder scratch_;
};

class PageInBrowser : public ::testing::TestWithParam<std::tuple<RenderedPage, int>> {};

TEST_P(PageInBrowser, IsItsPicturePixelForPixel) {
    const auto& [page, scale] = GetParam();
    Exports& exports = Exports::get();
    ASSERT_EQ(exports.sample_status, 0);
    ASSERT_EQ(exports.awkward_status, 0);
    const fs::path site = exports.folder(page.magazine);
    const std::string name =
        "article-" + std::to_string(page.article) + "-page-" + std::to_string(page.page);
    ASSERT_TRUE(fs::exists(site / SiteExport::pageFile(page.article, page.page))) << name;

    testing::HeadlessChromium chromium(exports.scratch() / ("chromium-" + name));
    const fs::path shot =
        exports.scratch() / (std::string(page.what) + "-" + std::to_string(scale) + "x.png");
    // On a busy machine Chromium's screenshot can be taken before the last tiles of the page are
    // drawn (rows missing, or a square cut across), whatever its flags say. A page that renders
    // wrongly does so every time, so a few shots are taken before the page counts as wrong.
    constexpr int kShots = 3;
    ::testing::AssertionResult same = ::testing::AssertionFailure();
    std::string why;
    for (int attempt = 1; attempt <= kShots && !same; ++attempt) {
        const std::string failed =
            chromium.screenshot(site / SiteExport::pageFile(page.article, page.page), scale, shot);
        ASSERT_EQ(failed, "");
        const testing::PngReadResult shown = testing::readPng(shot, scale);
        if (!shown.frame) {
            why = shown.error;
            continue;
        }
        // The exported picture is the reference; a browser's differing screen is kept beside
        // the other failed pictures of the build.
        same = testing::matchesGolden(*shown.frame, name,
                                      {site, fs::path(ZELK_BINARY_DIR) / "export" / page.what});
        why = same.message();
    }
    EXPECT_TRUE(same) << why;
}

std::string pageName(const ::testing::TestParamInfo<PageInBrowser::ParamType>& info) {
    return std::string(std::get<0>(info.param).what) + "_" +
           std::to_string(std::get<1>(info.param)) + "x";
}

INSTANTIATE_TEST_SUITE_P(Representative, PageInBrowser,
                         ::testing::Combine(::testing::ValuesIn(kPages), ::testing::Values(1, 2)),
                         pageName);

// In a window wider and taller than the screen, a page stands in the middle of the window's
// width at its top: the screen pixel for pixel its picture, black beside it, and the line of
// links under it, within the screen's columns.
TEST(PageInAWideWindow, StandsInTheMiddleWithItsLinksUnderIt) {
    Exports& exports = Exports::get();
    ASSERT_EQ(exports.sample_status, 0);
    const fs::path site = exports.folder(Magazine::kSample);
    constexpr int kFeature = 2;
    const testing::PngReadResult picture =
        testing::readPng(site / SiteExport::pictureFile(kFeature, 2));
    ASSERT_TRUE(picture.frame) << picture.error;
    constexpr testing::HeadlessChromium::WindowSize kWindow{1280, 720};
    constexpr int kLeft = (kWindow.width_px - Framebuffer::kWidthPx) / 2;
    constexpr int kRight = kLeft + Framebuffer::kWidthPx;
    // The links: a row of text one line below the screen.
    constexpr int kLinksTop = Framebuffer::kHeightPx + 16;
    constexpr int kLinksBottom = kLinksTop + 16;

    testing::HeadlessChromium chromium(exports.scratch() / "chromium-wide");
    const fs::path shot = exports.scratch() / "wide-window.png";
    std::string why = "no picture";
    for (int attempt = 1; attempt <= 3 && !why.empty(); ++attempt) {
        ASSERT_EQ(chromium.screenshot(site / SiteExport::pageFile(kFeature, 2), 1, shot, kWindow),
                  "");
        std::string error;
        const std::optional<testing::RgbPicture> shown = testing::readRgbPng(shot, error);
        ASSERT_TRUE(shown) << error;
        ASSERT_EQ(shown->width_px, kWindow.width_px);
        why.clear();
        bool links_drawn = false;
        for (int y = 0; y < kLinksBottom && why.empty(); ++y) {
            for (int x = 0; x < kWindow.width_px && why.empty(); ++x) {
                const std::uint32_t rgb = shown->at(x, y);
                const bool on_screen = x >= kLeft && x < kRight && y < Framebuffer::kHeightPx;
                if (on_screen) {
                    const std::uint32_t expected = kVgaPaletteRgb[picture.frame->at(x - kLeft, y)];
                    if (rgb != expected) why = "the screen differs";
                } else if (rgb != 0 && (x < kLeft || x >= kRight || y < kLinksTop)) {
                    why = "lit outside the screen and its links";
                } else if (rgb != 0) {
                    links_drawn = true;
                }
                if (!why.empty())
                    why += " at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
        if (why.empty() && !links_drawn) why = "no links under the screen";
    }
    EXPECT_EQ(why, "");
}

// The sample's pictures of its feature and its art corner are the viewer's own screens, as
// the golden test keeps them in docs/screens.
TEST(PagePicture, IsTheViewersOwnScreen) {
    Exports& exports = Exports::get();
    ASSERT_EQ(exports.sample_status, 0);
    const struct {
        int article;
        const char* golden;
    } cases[] = {{2, "page"}, {3, "page-art"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        const testing::PngReadResult picture = testing::readPng(
            exports.folder(Magazine::kSample) / SiteExport::pictureFile(c.article, 1));
        ASSERT_TRUE(picture.frame) << picture.error;
        EXPECT_TRUE(testing::matchesGolden(
            *picture.frame, c.golden,
            {fs::path(ZELK_SOURCE_DIR) / "docs" / "screens", exports.scratch()}));
    }
}

}  // namespace
}  // namespace zelk
