// How the viewer ends: the error stop's report, its place on the start screen and the exit
// status, and the normal end, on the in-memory platform.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

#include "core/colour.h"
#include "core/error_number.h"
#include "core/key_press.h"
#include "core/location.h"
#include "core/printer_port.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_platform.h"
#include "platform/memory/memory_printer_port.h"
#include "support/screen_reader.h"
#include "viewer/viewer.h"

namespace zelk {
namespace {

constexpr const char* kDirectory = "MAG/";
constexpr const char* kCatalogue = "MAG/VIEW.DAT";
constexpr const char* kArticle = "MAG/STORY01.TXT";

// The line as the error stop writes it, after the line end that starts it.
std::string report(int error_number, int location) {
    return "\nError " + std::to_string(error_number) + " at pgm-ctr: " + std::to_string(location);
}

KeyPress enter() {
    return KeyPress::character(key::kEnter);
}

std::string catalogueOf(const std::string& count, int lines) {
    std::string text = count + "\r\n";
    for (int i = 1; i <= lines; ++i) text += "STORY01.TXT entry " + std::to_string(i) + "\r\n";
    return text;
}

// Reading the second file opened (the first article after the catalogue) runs out of memory.
class MemoryHungryFileSystem : public MemoryFileSystem {
  public:
    int read(FileHandle handle, std::span<std::uint8_t> buffer, std::size_t& bytes_read) override {
        if (opensSoFar() >= 2) throw std::bad_alloc();
        return MemoryFileSystem::read(handle, buffer, bytes_read);
    }
};

class ViewerEndTest : public ::testing::Test {
  protected:
    // Past the title and the prompt into the menu of a one-article magazine.
    void typeIntoTheMenu(MemoryPlatform& platform) {
        platform.typeAhead(enter());  // already waiting when the slide ends
        platform.typeText(kDirectory);
        platform.type(enter());
    }
    void addMagazine(const std::string& catalogue) {
        files_.addFile(kCatalogue, catalogue);
        files_.addFile(kArticle, "A short story.\r\nIt ends here.\r\n");
    }

    MemoryFileSystem files_;
    MemoryPrinterPort printer_;
};

struct StopCase {
    const char* name;
    std::function<void(MemoryPlatform&, MemoryFileSystem&, MemoryPrinterPort&)> arrange;
    std::string report;
    int exit_status;
};

TEST_F(ViewerEndTest, ErrorStopWritesItsReportOnANewLineAndExitsWithTheNumber) {
    const StopCase cases[] = {
        {"no display",
         [](MemoryPlatform& platform, MemoryFileSystem&, MemoryPrinterPort&) {
             platform.failDisplay();
         },
         "\nError 5 at pgm-ctr: 101", 5},
        {"catalogue of 101 entries",
         [](MemoryPlatform&, MemoryFileSystem& files, MemoryPrinterPort&) {
             files.addFile(kCatalogue, catalogueOf("101", 101));
         },
         report(error::kSubscriptOutOfRange, location::kCatalogueEntryIndex), 9},
        {"catalogue shorter than its count",
         [](MemoryPlatform&, MemoryFileSystem& files, MemoryPrinterPort&) {
             files.addFile(kCatalogue, catalogueOf("5", 3));
         },
         report(error::kInputPastEnd, location::kTextFilePastEnd), 62},
        {"article missing",
         [](MemoryPlatform& platform, MemoryFileSystem& files, MemoryPrinterPort&) {
             files.addFile(kCatalogue, "1\r\nGONE.TXT\r\n");
             platform.type(enter());
         },
         report(error::kFileNotFound, location::kTextFileOpenFailed), 53},
        {"article unreadable",
         [](MemoryPlatform& platform, MemoryFileSystem& files, MemoryPrinterPort&) {
             files.addFile(kCatalogue, catalogueOf("1", 1));
             files.addFile(kArticle, "Unreadable.\r\n");
             files.failReadAfter(kArticle, 0, error::kDiskMediaError);
             platform.type(enter());
         },
         report(error::kDiskMediaError, location::kTextFileFirstReadFailed), 72},
        {"printer out of paper",
         [](MemoryPlatform& platform, MemoryFileSystem& files, MemoryPrinterPort& printer) {
             files.addFile(kCatalogue, catalogueOf("1", 1));
             files.addFile(kArticle, "Print me.\r\n");
             printer.setStatus(printer_status::kOutOfPaper);
             platform.type(enter());
             platform.type(KeyPress::character(key::kSmallP));
         },
         report(error::kOutOfPaper, location::kPrinterCharacter), 27},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPlatform platform;
        MemoryFileSystem files;
        MemoryPrinterPort printer;
        typeIntoTheMenu(platform);
        c.arrange(platform, files, printer);

        const int exit_status = Viewer(platform, files, printer).run();

        EXPECT_EQ(exit_status, c.exit_status);
        EXPECT_TRUE(platform.startStateRestored());
        EXPECT_FALSE(platform.displayOpen());
        EXPECT_EQ(platform.startScreenText(), c.report);
        EXPECT_EQ(platform.startScreenColour(), colour::kLightGrey);
        EXPECT_EQ(files.openFiles(), 0) << "a file the failing screen held is closed";
    }
}

TEST_F(ViewerEndTest, ErrorStopAfterTheDisplayFailedShowsNothingOnIt) {
    MemoryPlatform platform;
    platform.failDisplay();
    platform.typeAhead(enter());
    EXPECT_EQ(Viewer(platform, files_, printer_).run(), error::kIllegalFunctionCall);
    EXPECT_TRUE(platform.frames().empty());
    EXPECT_TRUE(testing::allPixels(platform.lastFrame(), 0, 0, 639, 479, colour::kBlack));
    EXPECT_EQ(platform.keysLeft(), 1u) << "no screen ran";
}

TEST_F(ViewerEndTest, RunningOutOfMemoryIsError14WithoutALocation) {
    MemoryPlatform platform;
    MemoryHungryFileSystem files;
    files.addFile(kCatalogue, catalogueOf("1", 1));
    files.addFile(kArticle, "Never read.\r\n");
    typeIntoTheMenu(platform);
    platform.type(enter());

    EXPECT_EQ(Viewer(platform, files, printer_).run(), error::kOutOfStringSpace);
    EXPECT_EQ(platform.startScreenText(), "\nError 14");
    EXPECT_EQ(files.openFiles(), 0);
}

TEST_F(ViewerEndTest, QuitInTheMenuIsTheNormalEnd) {
    MemoryPlatform platform;
    addMagazine(catalogueOf("1", 1));
    typeIntoTheMenu(platform);
    platform.type(enter());  // read the article
    platform.type(enter());  // past its only page, back to the menu
    platform.type(KeyPress::character(key::kCapitalQ));

    EXPECT_EQ(Viewer(platform, files_, printer_).run(), 0);
    EXPECT_TRUE(platform.startStateRestored());
    EXPECT_FALSE(platform.displayOpen());
    EXPECT_EQ(platform.startScreenText(), "");
    EXPECT_EQ(platform.keysLeft(), 0u);
    EXPECT_EQ(files_.openFiles(), 0);
    EXPECT_EQ(files_.opensSoFar(), 2);
}

TEST_F(ViewerEndTest, ClosingTheWindowIsTheNormalEndWithFilesClosed) {
    {
        SCOPED_TRACE("on the title");
        MemoryPlatform platform;
        platform.requestEnd();
        EXPECT_EQ(Viewer(platform, files_, printer_).run(), 0);
        EXPECT_TRUE(platform.startStateRestored());
        EXPECT_FALSE(platform.displayOpen());
        EXPECT_EQ(platform.startScreenText(), "");
    }
    {
        SCOPED_TRACE("while an article is shown");
        MemoryPlatform platform;
        platform.endWhenScriptDone();  // the window is closed once the last key is typed
        addMagazine(catalogueOf("1", 1));
        typeIntoTheMenu(platform);
        platform.type(enter());
        EXPECT_EQ(Viewer(platform, files_, printer_).run(), 0);
        EXPECT_EQ(testing::rowTrimmed(platform.lastFrame(), 1), "A short story.");
        EXPECT_TRUE(platform.startStateRestored());
        EXPECT_EQ(platform.startScreenText(), "");
        EXPECT_EQ(files_.opensSoFar(), 2);
        EXPECT_EQ(files_.openFiles(), 0);
    }
}

}  // namespace
}  // namespace zelk
