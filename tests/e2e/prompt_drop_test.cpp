// Drop and paste at the prompt in a real X window: a folder or ZIP archive dragged from another
// client through the drag-and-drop protocol opens as if its path had been typed and Enter
// pressed; dropped on the menu it does nothing; a middle click types the selected text.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "selection_source.h"
#include "support/screen_reader.h"
#include "support/temp_folder.h"
#include "viewer_screens.h"
#include "window_session.h"
#include "x_session.h"

namespace zelk::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Until = WindowSession::Until;

constexpr int kColourHighlight = 15;
constexpr int kLineRow = 14;

const fs::path kSample = fs::path(kSourceDir) / "examples/magazine";

void copySample(const fs::path& folder) {
    fs::create_directories(folder);
    for (const auto& file : fs::directory_iterator(kSample)) {
        fs::copy_file(file.path(), folder / file.path().filename());
    }
}

std::string windowTitle(const XServer& server, const WindowDriver& window) {
    for (const TopLevelWindow& shown : topLevelWindows(server.display())) {
        if (shown.id == window.window()) return shown.name;
    }
    return {};
}

bool inMenu(const Framebuffer& frame) {
    return quitLineRow(frame) > 1;
}

TEST(PromptDrop, AFolderOrArchiveDroppedAtThePromptOpensAndAtTheMenuDoesNothing) {
    TempFolder folder("drop");
    // A folder whose name has a blank and a letter beyond ASCII, and the sample's archive,
    // packed with its top folder.
    const std::string magazine = folder / "F\xc3\xbcr Lehrer";
    copySample(magazine);
    copySample(folder / "pack/ZELK");
    ASSERT_EQ(std::system(("cd '" + folder.path() + "/pack' && zip -qr ../zelk.zip ZELK").c_str()),
              0);
    struct Case {
        const char* label;
        std::string dropped;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"a folder", magazine, magazine + " \u2014 ZELK Viewer"},
        {"an archive with its top folder", folder / "zelk.zip",
         folder / "zelk.zip/ZELK" + " \u2014 ZELK Viewer"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        WindowSession session({.folder = folder.path()});
        if (!session.hasDisplay()) GTEST_SKIP() << kNoXvfb;
        ASSERT_TRUE(session.open(Until::kPrompt));
        WindowDriver& window = session.window();
        SelectionSource source(session.server().display());
        ASSERT_TRUE(source.connected());
        window.type("typed");

        ASSERT_TRUE(source.drop(window.window(), {test.dropped}));
        ASSERT_TRUE(window.waitFor(inMenu)) << screenText(window.lastScreen());
        EXPECT_EQ(windowTitle(session.server(), window), test.title);

        // Dropped on the menu, the other folder changes nothing: the next key still moves the
        // highlight of this magazine's menu.
        const Framebuffer menu = window.lastScreen();
        ASSERT_TRUE(source.drop(window.window(), {kSample.string()}));
        window.key("Down");
        ASSERT_TRUE(window.waitFor(
            [](const Framebuffer& f) { return cellColour(f, 2, 1) == kColourHighlight; }));
        EXPECT_EQ(rowText(window.lastScreen(), 1), rowText(menu, 1));
        EXPECT_EQ(windowTitle(session.server(), window), test.title);
        window.key("q");
        EXPECT_EQ(session.viewer().waitForExit(5s), 0);
    }
}

// The selection's first line, typed as characters: the euro sign has no code page 437 form and
// is left out, and the line after the line end is not typed.
TEST(PromptPaste, AMiddleClickTypesTheSelectionsFirstLine) {
    WindowSession session;
    if (!session.hasDisplay()) GTEST_SKIP() << kNoXvfb;
    ASSERT_TRUE(session.open(Until::kPrompt));
    WindowDriver& window = session.window();
    SelectionSource source(session.server().display());
    ASSERT_TRUE(source.connected());

    source.select("examples/\xe2\x82\xacmagazine/\nsecond line");
    runCommand(session.server().display(),
               "xdotool mousemove --window " + window.window() + " 100 100 click 2");
    // The typed line, and after it only the cursor's cell.
    const std::string typed = "? examples/magazine/";
    ASSERT_TRUE(window.waitFor([&typed](const Framebuffer& f) {
        return rowText(f, kLineRow).starts_with(typed) &&
               rowTrimmed(f, kLineRow).size() == typed.size() + 1;
    })) << screenText(window.lastScreen());
    window.key("Return");
    ASSERT_TRUE(window.waitFor(inMenu)) << screenText(window.lastScreen());
    session.viewer().signal(SIGTERM);
    EXPECT_EQ(session.viewer().waitForExit(5s), 0);
}

}  // namespace
}  // namespace zelk::testing
