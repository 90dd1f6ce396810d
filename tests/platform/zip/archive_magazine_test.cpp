// A magazine read straight from its archive in the whole viewer: the directory typed at the
// prompt runs through the archive, and the catalogue's names are found inside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/input/key_press.h"
#include "platform/memory/memory_platform.h"
#include "platform/memory/memory_printer_port.h"
#include "platform/zip/posix_zip_file_system.h"
#include "support/screen_reader.h"
#include "viewer/viewer.h"
#include "zip_fixtures.h"

namespace zelk {
namespace {

using testing::rowTrimmed;
using testing::ZipFixtures;

const KeyPress kEnter = KeyPress::character(key::kEnter);

bool repairShown(const Framebuffer& frame) {
    return rowTrimmed(frame, 12).find("THIS DIRECTORY DOES NOT CONTAIN") != std::string::npos;
}

bool shownOnce(const std::vector<Framebuffer>& frames, int row, const std::string& text) {
    return std::any_of(frames.begin(), frames.end(),
                       [&](const Framebuffer& frame) { return rowTrimmed(frame, row) == text; });
}

TEST(ArchiveMagazine, TheArticlesOfTheCatalogueAreReadFromTheArchive) {
    MemoryPlatform platform;
    platform.keepFrames();
    platform.type(kEnter);
    platform.typeText(ZipFixtures::get() / "magazine.zip/");
    platform.type(kEnter);
    platform.type(kEnter);  // ART1.TXT   Editorial, stored deflated as art1.txt
    platform.type(kEnter);  // its only page: back to the menu
    platform.type(KeyPress::character(key::kSmallQ));
    PosixZipFileSystem files;
    MemoryPrinterPort printer;

    EXPECT_EQ(Viewer(platform, files, printer).run(), 0);
    EXPECT_EQ(platform.keysLeft(), 0u);
    EXPECT_TRUE(shownOnce(platform.frames(), 1, "Editorial"));
    EXPECT_TRUE(shownOnce(platform.frames(), 2, "Second line"));
    EXPECT_EQ(files.openArchives(), 1);
    EXPECT_EQ(files.openMembers(), 0);
}

TEST(ArchiveMagazine, ThePromptFindsTheCatalogueOnlyThroughAnIntactArchive) {
    struct Case {
        std::string typed;
        bool found;
    };
    const std::vector<Case> cases = {
        {"magazine.zip/", true},
        {"MAGAZINE.ZIP\\", true},
        // As for any folder: without the separator the probe looks for MAGAZINE.ZIPVIEW.DAT.
        {"magazine.zip", false},
        {"broken-entry.zip/", false},
        {"truncated.zip/", false},
        {"not-an-archive.zip/", false},
        {"magazine.zip/INNER.ZIP/", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.typed);
        MemoryPlatform platform;
        platform.type(kEnter);
        platform.typeText(ZipFixtures::get() / test.typed);
        platform.type(kEnter);
        platform.type(test.found ? KeyPress::character(key::kSmallQ) : kEnter);
        PosixZipFileSystem files;
        MemoryPrinterPort printer;

        EXPECT_EQ(Viewer(platform, files, printer).run(), 0);
        EXPECT_EQ(platform.keysLeft(), 0u);
        EXPECT_EQ(repairShown(platform.lastFrame()), !test.found);
    }
}

}  // namespace
}  // namespace zelk
