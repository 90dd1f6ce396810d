// Every screen a reader sees, drawn by the real screens on the in-memory platform from the
// sample magazine and compared pixel by pixel with the pictures in docs/screens. A change to
// what a reader sees therefore shows up as a changed picture in review.
//
// ZELK_UPDATE_GOLDEN=1 writes the pictures instead of comparing (scripts/make-screens.sh).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/console/console.h"
#include "core/display/colour.h"
#include "core/errors/error_number.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_platform.h"
#include "support/file_bytes.h"
#include "support/image_compare.h"
#include "support/screen_reader.h"
#include "support/scripted_run.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;
using testing::Files;
using testing::ScriptedRun;

// What the reader types at the prompt: the sample magazine, seen from the top of the project.
constexpr std::string_view kMagazineDirectory = "examples/magazine/";
constexpr std::string_view kLongArticle = "HISTORY.TXT";  // entry 2, several pages
constexpr int kReportRow = 2;

testing::GoldenFolders screenFolders() {
    return {fs::path(ZELK_SOURCE_DIR) / "docs" / "screens", fs::path(ZELK_BINARY_DIR) / "golden"};
}

fs::path sampleFolder() {
    return fs::path(ZELK_SOURCE_DIR) / "examples" / "magazine";
}

// The files of the sample magazine, under the directory the reader types; one can be left out
// to stand for an article lost on the way.
void loadSampleMagazine(MemoryFileSystem& files, std::string_view left_out = {}) {
    for (const auto& entry : fs::directory_iterator(sampleFolder())) {
        const std::string name = entry.path().filename().string();
        if (name == left_out) continue;
        files.addFile(std::string(kMagazineDirectory) + name, testing::fileBytes(entry.path()));
    }
}

void expectMatchesPicture(const Framebuffer& frame, std::string_view name) {
    EXPECT_TRUE(
        testing::matchesGolden(frame, name, screenFolders(), testing::goldenModeFromEnvironment()))
        << "When the screen changed on purpose, scripts/make-screens.sh draws the pictures anew.";
}

TEST(ScreenPictures, TitleAtRest) {
    ScriptedRun run;
    loadSampleMagazine(run.files());
    const Framebuffer& screen = run.screenWhenWaiting();
    EXPECT_EQ(testing::rowTrimmed(screen, 15), std::string(27, ' ') + "PRESS [ENTER] TO CONTINUE");
    expectMatchesPicture(screen, "title");
}

TEST(ScreenPictures, PromptWithTheDirectoryTyped) {
    ScriptedRun run;
    loadSampleMagazine(run.files());
    run.enter().text(kMagazineDirectory);
    const Framebuffer& screen = run.screenWhenWaiting();
    EXPECT_EQ(testing::rowTrimmed(screen, 14).substr(0, 20), "? examples/magazine/");
    expectMatchesPicture(screen, "prompt");
}

TEST(ScreenPictures, RepairScreenForAFolderWithoutTheCatalogue) {
    ScriptedRun run;
    loadSampleMagazine(run.files());
    run.toTheMenu("examples/");
    const Framebuffer& screen = run.screenWhenWaiting();
    EXPECT_EQ(testing::rowTrimmed(screen, 12),
              "         THIS DIRECTORY DOES NOT CONTAIN ALL FILES INCLUDED IN YOUR");
    expectMatchesPicture(screen, "repair");
}

TEST(ScreenPictures, MenuWithTheHighlightMovedDown) {
    ScriptedRun run;
    loadSampleMagazine(run.files());
    run.toTheMenu(kMagazineDirectory).down();
    const Framebuffer& screen = run.screenWhenWaiting();
    EXPECT_EQ(testing::rowTrimmed(screen, 2).substr(0, 11), kLongArticle);
    EXPECT_EQ(testing::cellColour(screen, 1, 1), colour::kYellow);
    EXPECT_EQ(testing::cellColour(screen, 2, 1), colour::kBrightWhite);
    EXPECT_EQ(testing::rowTrimmed(screen, 13), "[Q] - QUIT ZELK VIEWER");
    expectMatchesPicture(screen, "menu");
}

TEST(ScreenPictures, FirstPageOfTheLongArticle) {
    ScriptedRun run;
    loadSampleMagazine(run.files());
    run.toTheMenu(kMagazineDirectory).down().enter();
    const Framebuffer& screen = run.screenWhenWaiting();
    EXPECT_EQ(testing::rowTrimmed(screen, 1), "The long life of the plain text file");
    EXPECT_EQ(testing::cellColour(screen, 1, 1), colour::kBrightWhite);
    expectMatchesPicture(screen, "page");
}

// The art corner's entry is "BOXART.TXT " with a blank: its file is found as the program
// finds it on a reader's machine.
TEST(ScreenPictures, ArtCornerInCodePage437) {
    ScriptedRun run(Files::kOnTheHost);
    run.toTheMenu(sampleFolder().string() + "/").down().down().enter();
    const Framebuffer& screen = run.screenWhenWaiting();
    EXPECT_EQ(testing::rowTrimmed(screen, 1), "Art corner: boxes, shades and blocks");
    EXPECT_EQ(testing::rowTrimmed(screen, 7).substr(0, 4), "  \xC9\xCD");
    expectMatchesPicture(screen, "page-art");
}

// The report is written on the text screen the viewer was started from, which the in-memory
// platform keeps as text; the picture shows it the way that screen draws it, with the same
// glyphs, on an otherwise empty screen.
TEST(ScreenPictures, ErrorReportForAMissingArticle) {
    ScriptedRun run;
    loadSampleMagazine(run.files(), kLongArticle);
    run.toTheMenu(kMagazineDirectory).down().enter();
    EXPECT_EQ(run.run(), error::kFileNotFound);

    const std::string& report = run.report();
    ASSERT_EQ(report.substr(0, std::string_view("\nError 53 at pgm-ctr: ").size()),
              "\nError 53 at pgm-ctr: ");
    EXPECT_EQ(run.platform().startScreenColour(), colour::kLightGrey);

    auto text_screen = std::make_unique<MemoryPlatform>();
    Console console(*text_screen);
    console.open();
    console.setColour(run.platform().startScreenColour());
    std::string_view rest = report;
    for (auto line_end = rest.find('\n'); line_end != std::string_view::npos;
         line_end = rest.find('\n')) {
        console.write(rest.substr(0, line_end));
        console.endLine();
        rest.remove_prefix(line_end + 1);
    }
    console.write(rest);
    EXPECT_EQ(testing::rowTrimmed(console.framebuffer(), kReportRow), report.substr(1));
    EXPECT_EQ(testing::cellColour(console.framebuffer(), kReportRow, 1), colour::kLightGrey);
    expectMatchesPicture(console.framebuffer(), "error-report");
}

}  // namespace
}  // namespace zelk
