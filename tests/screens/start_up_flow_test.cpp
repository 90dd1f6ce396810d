// The start-up screens inside the whole viewer: from the title to the normal end that the
// repair screen leads to, or on to the catalogue.
#include <gtest/gtest.h>

#include <string>

#include "core/key_press.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_platform.h"
#include "platform/memory/memory_printer_port.h"
#include "support/screen_reader.h"
#include "viewer/viewer.h"

namespace zelk {
namespace {

KeyPress enter() {
    return KeyPress::character(key::kEnter);
}

TEST(StartUpFlowTest, RepairScreenEndsTheProgramNormallyOnEnter) {
    MemoryPlatform platform;
    MemoryFileSystem files;
    files.addFile("MAG/VIEW.DAT", "0\r\n");
    MemoryPrinterPort printer;
    platform.type(enter());    // the title
    platform.typeText("MAG");  // no final separator: MAGVIEW.DAT is not there
    platform.type(enter());
    platform.type(KeyPress::character(key::kSmallQ));  // ignored by the repair screen
    platform.type(enter());

    const int exit_status = Viewer(platform, files, printer).run();

    EXPECT_EQ(exit_status, 0);
    EXPECT_TRUE(platform.startStateRestored());
    EXPECT_EQ(platform.startScreenText(), "") << "the normal end writes no report";
    EXPECT_EQ(platform.keysLeft(), 0u);
    EXPECT_EQ(testing::rowTrimmed(platform.lastFrame(), 14),
              std::string(27, ' ') + "PRESS [ENTER] TO CONTINUE");
    EXPECT_EQ(platform.ticks(), 36u) << "one tick on top, 35 slide steps";
    EXPECT_EQ(files.opensSoFar(), 0) << "the catalogue is not read";
}

TEST(StartUpFlowTest, FoundCatalogueLeadsToTheCatalogueLoad) {
    MemoryPlatform platform;
    MemoryFileSystem files;
    files.addFile("MAG/VIEW.DAT", "0\r\n");
    MemoryPrinterPort printer;
    platform.type(enter());
    platform.typeText("mag\\");
    platform.type(enter());
    platform.type(KeyPress::character(key::kSmallQ));  // leaves the menu

    const int exit_status = Viewer(platform, files, printer).run();

    EXPECT_EQ(exit_status, 0);
    EXPECT_EQ(platform.startScreenText(), "");
    EXPECT_EQ(files.opensSoFar(), 1) << "the catalogue was opened from the typed directory";
    EXPECT_EQ(platform.keysLeft(), 0u);
}

// A magazine chosen before the run: after the title comes its contents, with no prompt.
TEST(StartUpFlowTest, AChosenMagazineSkipsTheDirectoryPrompt) {
    MemoryPlatform platform;
    platform.keepFrames();
    MemoryFileSystem files;
    files.addFile("/home/ann/Mags/VIEW.DAT", "1\r\nONE.TXT    The first article\r\n");
    MemoryPrinterPort printer;
    platform.type(enter());  // the title
    platform.type(KeyPress::character(key::kSmallQ));

    Viewer viewer(platform, files, printer);
    viewer.chooseMagazine("/home/ann/Mags/");
    EXPECT_EQ(viewer.run(), 0);

    EXPECT_EQ(viewer.state().magazine_directory, "/home/ann/Mags/");
    EXPECT_EQ(platform.keysLeft(), 0u);
    for (const Framebuffer& frame : platform.frames()) {
        EXPECT_EQ(testing::screenText(frame).find("ENTER THE PATH"), std::string::npos);
    }
    EXPECT_EQ(testing::rowTrimmed(platform.lastFrame(), 1), "ONE.TXT    The first article");
}

}  // namespace
}  // namespace zelk
