// The start-up screens inside the whole viewer: from the title to the normal end that the
// repair screen leads to, or on to the catalogue.
#include <gtest/gtest.h>

#include <string>

#include "core/errors/error_number.h"
#include "core/errors/location.h"
#include "core/input/key_press.h"
#include "support/screen_reader.h"
#include "support/scripted_run.h"

namespace zelk {
namespace {

using testing::ScriptedRun;

// The row the directory prompt's line is typed on, and the mark it shows where the next
// character goes while it waits (the blank cell inverted: a full block).
constexpr int kPromptLineRow = 14;
const std::string kCursorMark = "\xDB";

TEST(StartUpFlowTest, RepairScreenEndsTheProgramNormallyOnEnter) {
    ScriptedRun run;
    run.files().addFile("MAG/VIEW.DAT", "0\r\n");
    run.toTheMenu("MAG");                        // no final separator: MAGVIEW.DAT is not there
    run.key(KeyPress::character(key::kSmallQ));  // ignored by the repair screen
    run.enter();

    EXPECT_EQ(run.run(), 0);
    EXPECT_TRUE(run.platform().startStateRestored());
    EXPECT_EQ(run.report(), "") << "the normal end writes no report";
    EXPECT_EQ(run.platform().keysLeft(), 0u);
    EXPECT_EQ(testing::rowTrimmed(run.screen(), 14),
              std::string(27, ' ') + "PRESS [ENTER] TO CONTINUE");
    EXPECT_EQ(run.platform().ticks(), 36u) << "one tick on top, 35 slide steps";
    EXPECT_EQ(run.files().opensSoFar(), 0) << "the catalogue is not read";
}

// The probe is a search, so wildcards in the typed directory can find the catalogue; the load
// then opens the same text by name, and a name with wildcards is refused before the disk is
// asked.
TEST(StartUpFlowTest, AWildcardDirectoryPassesTheProbeAndStopsTheLoadWith64) {
    // MAG/* probes MAG/*VIEW.DAT, whose name part is all wildcard; V* probes V*VIEW.DAT, a name
    // of V and anything, and the extension DAT.
    for (const std::string typed : {"MAG/*", "mag\\V*"}) {
        SCOPED_TRACE("typed: " + typed);
        ScriptedRun run;
        run.files().addFile("MAG/VIEW.DAT", "1\r\nONE.TXT    The first article\r\n");
        run.files().addFile("MAG/ONE.TXT", "One line.\r\n");
        // Had the probe found nothing, the repair screen would wait, and the window close.
        run.closeWhenScriptDone().toTheMenu(typed);

        EXPECT_EQ(run.run(), error::kBadFileName);
        EXPECT_EQ(run.report(),
                  "\nError 64 at pgm-ctr: " + std::to_string(location::kTextFileBadName));
        EXPECT_EQ(run.state().magazine_directory, typed);
        EXPECT_EQ(run.files().opensSoFar(), 0);
    }
}

// A magazine chosen before the run: after the title comes its contents, with no prompt.
TEST(StartUpFlowTest, AChosenMagazineSkipsTheDirectoryPrompt) {
    ScriptedRun run;
    run.files().addFile("/home/ann/Mags/VIEW.DAT", "1\r\nONE.TXT    The first article\r\n");
    run.keepFrames().chooseMagazine("/home/ann/Mags/");
    run.enter();  // the title
    run.key(KeyPress::character(key::kSmallQ));

    EXPECT_EQ(run.run(), 0);

    EXPECT_EQ(run.state().magazine_directory, "/home/ann/Mags/");
    EXPECT_EQ(run.platform().keysLeft(), 0u);
    for (const Framebuffer& frame : run.platform().frames()) {
        EXPECT_EQ(testing::screenText(frame).find("ENTER THE PATH"), std::string::npos);
    }
    EXPECT_EQ(testing::rowTrimmed(run.screen(), 1), "ONE.TXT    The first article");
}

// A person types on while the title slides. The Enter that ends the title is the first of 300
// keys; the prompt gets 255 more: 250 letters, Esc, which erases them, and the four letters of
// KEPT. The 44 keys after the 256th never reached the buffer, so none of them shows.
TEST(StartUpFlowTest, KeysTypedAheadPastTheBuffersLimitAreDropped) {
    constexpr int kTypedAhead = 300;
    std::string typed = "\r" + std::string(250, 'A') + "\x1b" + "KEPT";
    ASSERT_EQ(typed.size(), 256u);
    while (typed.size() < kTypedAhead) typed += "LOST";
    ASSERT_EQ(typed.size(), static_cast<std::size_t>(kTypedAhead));

    ScriptedRun run;
    for (const char c : typed) {
        run.platform().typeAhead(KeyPress::character(static_cast<std::uint8_t>(c)));
    }
    const Framebuffer& screen = run.screenWhenWaiting();
    EXPECT_EQ(testing::rowTrimmed(screen, kPromptLineRow), "? KEPT" + kCursorMark);
    EXPECT_EQ(run.platform().keysLeft(), 0u);
}

}  // namespace
}  // namespace zelk
