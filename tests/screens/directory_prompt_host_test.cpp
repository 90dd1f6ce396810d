// The catalogue probe on real folders, with the host's resolution of DOS-style names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/console/console.h"
#include "core/console/viewer_state.h"
#include "core/input/key_press.h"
#include "platform/memory/memory_platform.h"
#include "platform/posix/posix_file_system.h"
#include "screens/directory_prompt.h"
#include "support/screen_reader.h"
#include "support/temp_folder.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;

// A temporary folder that holds an unpacked magazine, and is the current folder while the test
// runs.
class DirectoryPromptHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        temp_.writeFile("examples/magazine/VIEW.DAT", "1\r\nART1.TXT   Editorial\r\n");
        // Not a normal file: a folder that only looks like the catalogue.
        temp_.makeFolder("decoy/VIEW.DAT");
        // Saved before the change, because the current folder belongs to the whole process and
        // TearDown needs the old one to go back to.
        previous_folder_ = fs::current_path();
        fs::current_path(root_);
    }
    // Runs before temp_ is destroyed, so the process has already left the temporary folder by then
    // and later tests start where they expect to.
    void TearDown() override { fs::current_path(previous_folder_); }

    testing::TempFolder temp_{"startup"};
    // Initialised from temp_, so it must stay declared after it.
    fs::path root_ = temp_.path();
    fs::path previous_folder_;
};

TEST_F(DirectoryPromptHostTest, FindsTheCatalogueByTheHostsNames) {
    const std::string absolute = root_.string();
    struct ProbeCase {
        std::string typed;
        bool found;
    };
    // The results fit a probe for the typed text with VIEW.DAT put straight after it. Without the
    // final separator "examples/magazine" would become "examples/magazineVIEW.DAT", and a space
    // after the separator spoils the name as well. A star in the last part may still match the
    // catalogue, while one in a folder part does not.
    const std::vector<ProbeCase> cases = {
        {absolute + "/examples/magazine/", true},
        {"examples/magazine/", true},
        {"EXAMPLES/Magazine/", true},
        {"examples\\magazine\\", true},
        {absolute + "/examples/magazine", false},
        {"examples/magazine", false},
        {"examples/magazine/ ", false},
        {"", false},  // the current folder holds no catalogue
        {"examples/magazine/V*", true},
        {"examples/magazine/X?", false},
        {"exam*/magazine/", false},
        {"D:\\MAG\\", false},
        {"D:", false},
        {"decoy/", false},
        {"nowhere/", false},
    };
    PosixFileSystem files;
    for (const ProbeCase& test : cases) {
        SCOPED_TRACE("typed: " + test.typed);
        MemoryPlatform platform;
        Console console(platform);
        console.open();
        platform.typeText(test.typed);
        platform.type(KeyPress::character(key::kEnter));
        // A failed probe brings up the repair screen, which waits for an Enter of its own.
        if (!test.found) platform.type(KeyPress::character(key::kEnter));
        ViewerState state;

        EXPECT_EQ(DirectoryPrompt(console, files).run(state), test.found);
        // The directory is stored as typed even when the probe fails.
        EXPECT_EQ(state.magazine_directory, test.typed);
        EXPECT_EQ(platform.keysLeft(), 0u);
        // Row 12 also holds the prompt's question, so the test looks for the repair screen's own
        // words there.
        const bool repair_shown =
            testing::rowTrimmed(platform.lastFrame(), 12).find("THIS DIRECTORY") !=
            std::string::npos;
        EXPECT_EQ(repair_shown, !test.found);
    }
}

TEST_F(DirectoryPromptHostTest, EmptyLineFindsTheCatalogueInTheCurrentFolder) {
    // Replaces the folder set by SetUp. TearDown still returns to the right place, since
    // previous_folder_ was saved before either change.
    fs::current_path(root_ / "examples" / "magazine");
    PosixFileSystem files;
    MemoryPlatform platform;
    Console console(platform);
    console.open();
    platform.type(KeyPress::character(key::kEnter));
    ViewerState state;

    EXPECT_TRUE(DirectoryPrompt(console, files).run(state));
    EXPECT_EQ(state.magazine_directory, "");
}

}  // namespace
}  // namespace zelk
