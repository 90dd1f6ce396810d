// Every screen a reader sees, drawn by the real screens on the in-memory platform from the
// sample magazine and compared pixel by pixel with the pictures in docs/screens. A change to
// what a reader sees therefore shows up as a changed picture in review.
//
// ZELK_UPDATE_GOLDEN=1 writes the pictures instead of comparing (scripts/make-screens.sh).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/colour.h"
#include "core/console.h"
#include "core/error_number.h"
#include "core/key_press.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_platform.h"
#include "platform/memory/memory_printer_port.h"
#include "platform/posix/posix_file_system.h"
#include "support/image_compare.h"
#include "support/screen_reader.h"
#include "viewer/viewer.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;

// What the reader types at the prompt: the sample magazine, seen from the top of the project.
constexpr std::string_view kMagazineDirectory = "examples/magazine/";
constexpr std::string_view kLongArticle = "HISTORY.TXT";  // entry 2, several pages
constexpr int kReportRow = 2;

testing::GoldenFolders screenFolders() {
    return {fs::path(ZELK_SOURCE_DIR) / "docs" / "screens", fs::path(ZELK_BINARY_DIR) / "golden"};
}

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files of the sample magazine, under the directory the reader types; one can be left out
// to stand for an article lost on the way.
void loadSampleMagazine(MemoryFileSystem& files, std::string_view left_out = {}) {
    const fs::path folder = fs::path(ZELK_SOURCE_DIR) / "examples" / "magazine";
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == left_out) continue;
        files.addFile(std::string(kMagazineDirectory) + name, fileBytes(entry.path()));
    }
}

// Where the viewer finds the magazine: in memory, or in its folder on this machine, found
// through the host's name resolution as the program finds it.
enum class Files { kInMemory, kOnTheHost };

// A run of the whole viewer on the in-memory platform, with keys typed the way a person types:
// each once the viewer waits for it.
class ScriptedRun {
  public:
    explicit ScriptedRun(std::string_view left_out = {}) {
        loadSampleMagazine(memory_files_, left_out);
    }
    explicit ScriptedRun(Files files) : files_(files) {}

    ScriptedRun& key(KeyPress key) {
        platform_->type(key);
        return *this;
    }
    ScriptedRun& enter() { return key(KeyPress::character(key::kEnter)); }
    ScriptedRun& down() { return key(KeyPress::extended(scan::kDown)); }
    ScriptedRun& text(std::string_view characters) {
        platform_->typeText(characters);
        return *this;
    }
    ScriptedRun& upToTheMenu() {
        if (files_ == Files::kOnTheHost) {
            const fs::path folder = fs::path(ZELK_SOURCE_DIR) / "examples" / "magazine";
            return enter().text(folder.string() + "/").enter();
        }
        return enter().text(kMagazineDirectory).enter();
    }

    // The screen as shown while the viewer waits for the key after the last one typed.
    const Framebuffer& screenWhenWaiting() {
        Viewer viewer(*platform_, fileSystem(), printer_port_);
        EXPECT_THROW(viewer.run(), ScriptExhausted) << "the viewer ended instead of waiting";
        return platform_->lastFrame();
    }

    // Runs to the end; the exit status.
    int runToTheEnd() {
        Viewer viewer(*platform_, fileSystem(), printer_port_);
        return viewer.run();
    }

    const MemoryPlatform& platform() const { return *platform_; }

  private:
    FileSystem& fileSystem() {
        if (files_ == Files::kOnTheHost) return host_files_;
        return memory_files_;
    }

    // The platform keeps a frame of 300 kB; it lives on the heap, not on the test's stack.
    std::unique_ptr<MemoryPlatform> platform_ = std::make_unique<MemoryPlatform>();
    Files files_ = Files::kInMemory;
    MemoryFileSystem memory_files_;
    PosixFileSystem host_files_;
    MemoryPrinterPort printer_port_;
};

void expectMatchesPicture(const Framebuffer& frame, std::string_view name) {
    EXPECT_TRUE(
        testing::matchesGolden(frame, name, screenFolders(), testing::goldenModeFromEnvironment()))
        << "When the screen changed on purpose, scripts/make-screens.sh draws the pictures anew.";
}

TEST(ScreenPictures, TitleAtRest) {
    ScriptedRun run;
    const Framebuffer& screen = run.screenWhenWaiting();
    EXPECT_EQ(testing::rowTrimmed(screen, 15), std::string(27, ' ') + "PRESS [ENTER] TO CONTINUE");
    expectMatchesPicture(screen, "title");
}

TEST(ScreenPictures, PromptWithTheDirectoryTyped) {
    ScriptedRun run;
    run.enter().text(kMagazineDirectory);
    const Framebuffer& screen = run.screenWhenWaiting();
    EXPECT_EQ(testing::rowTrimmed(screen, 14).substr(0, 20), "? examples/magazine/");
    expectMatchesPicture(screen, "prompt");
}

TEST(ScreenPictures, RepairScreenForAFolderWithoutTheCatalogue) {
    ScriptedRun run;
    run.enter().text("examples/").enter();
    const Framebuffer& screen = run.screenWhenWaiting();
    EXPECT_EQ(testing::rowTrimmed(screen, 12),
              "         THIS DIRECTORY DOES NOT CONTAIN ALL FILES INCLUDED IN YOUR");
    expectMatchesPicture(screen, "repair");
}

TEST(ScreenPictures, MenuWithTheHighlightMovedDown) {
    ScriptedRun run;
    run.upToTheMenu().down();
    const Framebuffer& screen = run.screenWhenWaiting();
    EXPECT_EQ(testing::rowTrimmed(screen, 2).substr(0, 11), kLongArticle);
    EXPECT_EQ(testing::cellColour(screen, 1, 1), colour::kYellow);
    EXPECT_EQ(testing::cellColour(screen, 2, 1), colour::kBrightWhite);
    EXPECT_EQ(testing::rowTrimmed(screen, 13), "[Q] - QUIT ZELK VIEWER");
    expectMatchesPicture(screen, "menu");
}

TEST(ScreenPictures, FirstPageOfTheLongArticle) {
    ScriptedRun run;
    run.upToTheMenu().down().enter();
    const Framebuffer& screen = run.screenWhenWaiting();
    EXPECT_EQ(testing::rowTrimmed(screen, 1), "The long life of the plain text file");
    EXPECT_EQ(testing::cellColour(screen, 1, 1), colour::kBrightWhite);
    expectMatchesPicture(screen, "page");
}

// The art corner's entry is "BOXART.TXT " with a blank: its file is found as the program
// finds it on a reader's machine.
TEST(ScreenPictures, ArtCornerInCodePage437) {
    ScriptedRun run(Files::kOnTheHost);
    run.upToTheMenu().down().down().enter();
    const Framebuffer& screen = run.screenWhenWaiting();
    EXPECT_EQ(testing::rowTrimmed(screen, 1), "Art corner: boxes, shades and blocks");
    EXPECT_EQ(testing::rowTrimmed(screen, 7).substr(0, 4), "  \xC9\xCD");
    expectMatchesPicture(screen, "page-art");
}

// The report is written on the text screen the viewer was started from, which the in-memory
// platform keeps as text; the picture shows it the way that screen draws it, with the same
// glyphs, on an otherwise empty screen.
TEST(ScreenPictures, ErrorReportForAMissingArticle) {
    ScriptedRun run(kLongArticle);
    run.upToTheMenu().down().enter();
    EXPECT_EQ(run.runToTheEnd(), error::kFileNotFound);

    const std::string& report = run.platform().startScreenText();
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
