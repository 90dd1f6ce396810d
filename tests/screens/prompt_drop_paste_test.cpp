// A folder dropped on the display at the directory prompt, and a paste there: the drop is the
// path typed and Enter pressed, with the command line's rule for a top folder; a paste types
// its text up to the first line end. At every other screen both do nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/console/console.h"
#include "core/input/key_press.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_platform.h"
#include "screens/directory_prompt.h"
#include "support/screen_reader.h"
#include "support/scripted_run.h"

namespace zelk {
namespace {

using testing::ScriptedRun;

constexpr int kLineRow = 14;
const std::string kCatalogue = "1\r\nONE.TXT    The first article\r\n";
const std::string kFirstEntry = "ONE.TXT    The first article";

bool repairShown(const Framebuffer& frame) {
    return testing::rowTrimmed(frame, kLineRow) ==
           std::string(27, ' ') + "PRESS [ENTER] TO CONTINUE";
}

TEST(PromptDrop, ADroppedFolderIsTheMagazineByTheCommandLinesRules) {
    struct Case {
        const char* label;
        std::string dropped;
        std::string directory;  // empty: no magazine there
    };
    // Host names in UTF-8: "Für Lehrer", and a folder that holds the magazine one level down.
    const std::vector<Case> cases = {
        {"the folder itself", "/home/ann/F\xc3\xbcr Lehrer", "/home/ann/F\xc3\xbcr Lehrer/"},
        {"its final separator", "/home/ann/F\xc3\xbcr Lehrer/", "/home/ann/F\xc3\xbcr Lehrer/"},
        {"its one folder with the catalogue", "/home/ann/packed", "/home/ann/packed/Issue 1/"},
        {"no catalogue there", "/home/ann/empty", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        ScriptedRun run;
        run.files().addFile("/home/ann/F\xc3\xbcr Lehrer/VIEW.DAT", kCatalogue);
        run.files().addFile("/home/ann/packed/Issue 1/VIEW.DAT", kCatalogue);
        run.files().addFile("/home/ann/empty/README", "nothing here\r\n");
        // Typed first, then taken back by the drop.
        run.enter().text("abc");
        run.platform().dropPath(test.dropped);
        if (test.directory.empty()) {
            run.enter();  // the repair screen
        } else {
            run.key(KeyPress::character(key::kSmallQ));
        }

        EXPECT_EQ(run.run(), 0);
        EXPECT_EQ(run.platform().keysLeft(), 0u);
        if (test.directory.empty()) {
            EXPECT_TRUE(repairShown(run.screen())) << testing::screenText(run.screen());
            continue;
        }
        EXPECT_EQ(run.state().magazine_directory, test.directory);
        EXPECT_EQ(testing::rowTrimmed(run.screen(), 1), kFirstEntry);
        // The title shows the host's name as UTF-8.
        ASSERT_FALSE(run.platform().titles().empty());
        EXPECT_EQ(run.platform().titles().front().substr(0, test.directory.size() - 1),
                  test.directory.substr(0, test.directory.size() - 1));
    }
}

// The line shows the path as far as code page 437 can show it (ü is code 81h; the Japanese
// characters have no code), and what the editor returns is what stands there.
TEST(PromptDrop, TheLineShowsThePathAsFarAsCodePage437Can) {
    MemoryPlatform platform;
    Console console(platform);
    console.open();
    console.moveTo(kLineRow, 1);
    MemoryFileSystem files;
    platform.typeText("typed");
    platform.dropPath("/home/ann/F\xc3\xbcr/\xe6\x97\xa5\xe6\x9c\xac");

    const std::string shown = "/home/ann/F\x81r/??";
    EXPECT_EQ(DirectoryPrompt(console, files).readTypedLine(), shown);
    EXPECT_EQ(testing::rowTrimmed(console.framebuffer(), kLineRow), "? " + shown);
    EXPECT_EQ(console.row(), kLineRow + 1) << "the line ended as Enter ends it";
}

// A drop at the title or the menu does nothing, and is not kept for the prompt that follows:
// the prompt takes the typed directory.
TEST(PromptDrop, ADropAtAnyOtherScreenDoesNothing) {
    ScriptedRun run;
    run.files().addFile("MAG/VIEW.DAT", kCatalogue);
    run.files().addFile("/home/ann/Other/VIEW.DAT", "1\r\nTWO.TXT    Another\r\n");
    run.platform().dropPath("/home/ann/Other");  // on the title
    run.toTheMenu("MAG/");
    run.platform().dropPath("/home/ann/Other");  // on the menu
    run.key(KeyPress::character(key::kSmallQ));

    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(run.platform().keysLeft(), 0u);
    EXPECT_EQ(run.state().magazine_directory, "MAG/");
    EXPECT_EQ(testing::rowTrimmed(run.screen(), 1), kFirstEntry);
}

// A paste types characters by the rules of typed text: up to its first line end, without the
// characters code page 437 lacks (the euro sign, the Japanese) and without control characters
// (Esc and Backspace in it do not edit). At the menu a paste of "q" quits nothing.
TEST(PromptPaste, APasteTypesItsFirstLineAsCharacters) {
    ScriptedRun run;
    run.files().addFile("M\x81G/VIEW.DAT", kCatalogue);
    run.enter();
    run.platform().paste("M\xc3\xbc\xe2\x82\xac\x1b\x08G/\xe6\x97\xa5\r\nsecond line");
    run.enter();
    run.platform().paste("q\n");
    run.key(KeyPress::character(key::kSmallQ));

    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(run.platform().keysLeft(), 0u);
    EXPECT_EQ(run.state().magazine_directory, "M\x81G/");
    EXPECT_EQ(testing::rowTrimmed(run.screen(), 1), kFirstEntry);
}

}  // namespace
}  // namespace zelk
