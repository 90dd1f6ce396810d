// How the viewer ends: the error stop's report, its place on the start screen and the exit
// status, and the normal end, on the in-memory platform.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <string>

#include "core/display/colour.h"
#include "core/errors/error_number.h"
#include "core/errors/location.h"
#include "core/input/key_press.h"
#include "core/ports/printer_port.h"
#include "platform/memory/memory_file_system.h"
#include "support/screen_reader.h"
#include "support/scripted_run.h"
#include "viewer/stop_explanation.h"

namespace zelk {
namespace {

using testing::ScriptedRun;

// This is typed at the prompt, and the two paths below must start with it, or the viewer would
// look for its files elsewhere. The expected explanations spell the same paths out.
constexpr const char* kDirectory = "MAG/";
constexpr const char* kCatalogue = "MAG/VIEW.DAT";
constexpr const char* kArticle = "MAG/STORY01.TXT";

// The line as the error stop writes it, after the line end that starts it.
std::string report(int error_number, int location) {
    // For error 5 at 101 this gives "\nError 5 at pgm-ctr: 101". There is no line end after the
    // number.
    return "\nError " + std::to_string(error_number) + " at pgm-ctr: " + std::to_string(location);
}

// The count is passed apart from the number of lines so that the two can disagree: "5" with 3
// makes a catalogue that promises five entries and holds three. Every entry names the same
// article, so one file on the disk serves them all.
std::string catalogueOf(const std::string& count, int lines) {
    std::string text = count + "\r\n";
    for (int i = 1; i <= lines; ++i) text += "STORY01.TXT entry " + std::to_string(i) + "\r\n";
    return text;
}

// Reading the second file opened (the first article after the catalogue) runs out of memory.
class MemoryHungryFileSystem : public MemoryFileSystem {
  public:
    // While the catalogue is read only one file has been opened, so its reads go through. Once the
    // article is opened the count is 2, and each read throws before it touches the buffer, as a
    // failed allocation would.
    int read(FileHandle handle, std::span<std::uint8_t> buffer, std::size_t& bytes_read) override {
        if (opensSoFar() >= 2) throw std::bad_alloc();
        return MemoryFileSystem::read(handle, buffer, bytes_read);
    }
};

// What the host would say of its parts.
const HostParts kHost = {"no X11 or Wayland display", "the print service"};

// One way for a run to stop, with the three things it leaves behind: the report on the start
// screen, the exit status and the explanation. All three carry the same error number.
struct StopCase {
    const char* name;
    // Puts the magazine on the disk and types what follows the way into the menu.
    std::function<void(ScriptedRun&)> arrange;
    std::string report;
    int exit_status;
    // The line on standard error under the report.
    std::string explanation;
};

TEST(ViewerEndTest, ErrorStopWritesItsReportOnANewLineAndExitsWithTheNumber) {
    // The exit statuses are written as plain numbers while most reports use the named constants,
    // so a constant whose value changed would fail here. The cases go from the display through the
    // catalogue and the article to the printer, in the order in which a run meets them. The
    // catalogue of 101 entries is one above the limit of 100.
    const StopCase cases[] = {
        {"no display", [](ScriptedRun& run) { run.platform().failDisplay(); },
         "\nError 5 at pgm-ctr: 101", 5,
         "zelkview: error 5: nowhere to show the screen: no X11 or Wayland display\n"},
        {"catalogue of 101 entries",
         [](ScriptedRun& run) { run.files().addFile(kCatalogue, catalogueOf("101", 101)); },
         report(error::kSubscriptOutOfRange, location::kCatalogueEntryIndex), 9,
         "zelkview: error 9: more than 100 articles in the catalogue: catalogue MAG/VIEW.DAT\n"},
        {"catalogue shorter than its count",
         [](ScriptedRun& run) { run.files().addFile(kCatalogue, catalogueOf("5", 3)); },
         report(error::kInputPastEnd, location::kTextFilePastEnd), 62,
         "zelkview: error 62: the catalogue ends before its count of entries: catalogue "
         "MAG/VIEW.DAT\n"},
        {"catalogue that cannot be closed",
         [](ScriptedRun& run) {
             // The catalogue itself is complete and correct, so the failed close is all that can
             // stop the run.
             run.files().addFile(kCatalogue, catalogueOf("1", 1));
             run.files().failClose(kCatalogue, error::kBadFileHandle);
         },
         report(error::kBadFileHandle, location::kTextFileCloseFailed), 51,
         "zelkview: error 51: bad file handle: catalogue MAG/VIEW.DAT\n"},
        {"article missing",
         [](ScriptedRun& run) {
             // The catalogue is sound and the menu appears; the missing file is noticed only when
             // Enter opens the article. The explanation therefore gives both the name in the
             // catalogue and the path that was tried.
             run.files().addFile(kCatalogue, "1\r\nGONE.TXT\r\n");
             run.enter();
         },
         report(error::kFileNotFound, location::kTextFileOpenFailed), 53,
         "zelkview: error 53: file not found: article \"GONE.TXT\" (looked for MAG/GONE.TXT)\n"},
        {"article unreadable",
         [](ScriptedRun& run) {
             run.files().addFile(kCatalogue, catalogueOf("1", 1));
             run.files().addFile(kArticle, "Unreadable.\r\n");
             // With 0 bytes allowed the very first read fails, although the file was found and
             // opened.
             run.files().failReadAfter(kArticle, 0, error::kDiskMediaError);
             run.enter();
         },
         report(error::kDiskMediaError, location::kTextFileFirstReadFailed), 72,
         "zelkview: error 72: the disk or an archive could not be read: article "
         "\"STORY01.TXT\" (MAG/STORY01.TXT)\n"},
        // Read to its end and closed when the reader leaves its last page.
        {"article that cannot be closed",
         [](ScriptedRun& run) {
             run.files().addFile(kCatalogue, catalogueOf("1", 1));
             run.files().addFile(kArticle, "A short story.\r\n");
             run.files().failClose(kArticle, error::kDiskMediaError);
             // The first Enter opens the article and the second leaves it.
             run.enter().enter();
         },
         report(error::kDiskMediaError, location::kTextFileCloseFailed), 72,
         "zelkview: error 72: the disk or an archive could not be read: article "
         "\"STORY01.TXT\" (MAG/STORY01.TXT)\n"},
        {"printer out of paper",
         [](ScriptedRun& run) {
             run.files().addFile(kCatalogue, catalogueOf("1", 1));
             run.files().addFile(kArticle, "Print me.\r\n");
             // The printer is out of paper from the start, but the run goes on until the small p
             // asks for a print from the open article.
             run.printer().setStatus(printer_status::kOutOfPaper);
             run.enter();
             run.key(KeyPress::character(key::kSmallP));
         },
         report(error::kOutOfPaper, location::kPrinterCharacter), 27,
         "zelkview: error 27: the printer is out of paper: the print service\n"},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a run of its own, so files, failures and typed keys do not carry over to
        // the next.
        ScriptedRun run;
        // A stop that does not come ends the run at the next wait, with the normal end.
        run.closeWhenScriptDone().toTheMenu(kDirectory);
        // Called after the way into the menu has been typed, so that the keys of the case follow
        // it. The files are still in time, since nothing is read before run().
        c.arrange(run);

        EXPECT_EQ(run.run(), c.exit_status);
        EXPECT_TRUE(run.platform().startStateRestored());
        EXPECT_FALSE(run.platform().displayOpen());
        EXPECT_EQ(run.report(), c.report);
        // The explanation is taken from the viewer after the run has ended, and the host's parts
        // are named in it only where they matter, as for the display and the printer.
        EXPECT_EQ(StopExplanation(run.viewer(), kHost).line(), c.explanation);
        EXPECT_EQ(run.platform().startScreenColour(), colour::kLightGrey);
        EXPECT_EQ(run.openFiles(), 0) << "a file the failing screen held is closed";
    }
}

TEST(ViewerEndTest, ErrorStopAfterTheDisplayFailedShowsNothingOnIt) {
    ScriptedRun run;
    run.platform().failDisplay();
    // This key is there to be left over: the check on keysLeft below shows that no screen took it.
    run.enter();
    EXPECT_EQ(run.run(), error::kIllegalFunctionCall);
    EXPECT_TRUE(run.platform().frames().empty());
    // The corners are included, so this covers the whole frame of 640 by 480 pixels.
    EXPECT_TRUE(testing::allPixels(run.screen(), 0, 0, 639, 479, colour::kBlack));
    EXPECT_EQ(run.platform().keysLeft(), 1u) << "no screen ran";
}

TEST(ViewerEndTest, RunningOutOfMemoryIsError14WithoutALocation) {
    ScriptedRun run(std::make_unique<MemoryHungryFileSystem>());
    run.files().addFile(kCatalogue, catalogueOf("1", 1));
    run.files().addFile(kArticle, "Never read.\r\n");
    // The run is not told to close the window, so if the error did not come, the wait after this
    // Enter would fail the test.
    run.toTheMenu(kDirectory).enter();

    EXPECT_EQ(run.run(), error::kOutOfStringSpace);
    // An exception thrown by an allocation brings no location with it, so the report ends after
    // the number and the helper report() does not fit.
    EXPECT_EQ(run.report(), "\nError 14");
    EXPECT_EQ(StopExplanation(run.viewer(), kHost).line(), "zelkview: error 14: out of memory\n");
    EXPECT_EQ(run.openFiles(), 0);
}

TEST(ViewerEndTest, QuitInTheMenuIsTheNormalEnd) {
    ScriptedRun run;
    run.files().addFile(kCatalogue, catalogueOf("1", 1));
    run.files().addFile(kArticle, "A short story.\r\nIt ends here.\r\n");
    run.toTheMenu(kDirectory);
    run.enter();  // read the article
    run.enter();  // past its only page, back to the menu
    // This key has to end the run by itself: the window is not closed for it, and a further wait
    // would fail the test.
    run.key(KeyPress::character(key::kCapitalQ));

    EXPECT_EQ(run.run(), 0);
    EXPECT_TRUE(run.platform().startStateRestored());
    EXPECT_FALSE(run.platform().displayOpen());
    // A normal end writes neither a report nor an explanation, not even a line end.
    EXPECT_EQ(run.report(), "");
    EXPECT_EQ(StopExplanation(run.viewer(), kHost).line(), "");
    EXPECT_EQ(run.platform().keysLeft(), 0u);
    EXPECT_EQ(run.openFiles(), 0);
    // One open for the catalogue and one for the article: coming back to the menu does not open
    // the catalogue again.
    EXPECT_EQ(run.files().opensSoFar(), 2);
}

}  // namespace
}  // namespace zelk
