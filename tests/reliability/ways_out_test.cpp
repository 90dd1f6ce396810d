// Closing the window may happen at any moment: on the title while it slides, in the middle of
// typing the directory, during the menu's key flush, on a page, right after printing. Wherever
// it comes, the viewer makes its normal end with the start display back and no file open.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/input/key_press.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_platform.h"
#include "support/scripted_run.h"

namespace zelk {
namespace {

using testing::ScriptedRun;

constexpr const char* kDirectory = "MAG/";

// A reader who goes through a two-page article, prints its first page and quits.
void typeVisit(ScriptedRun& run) {
    run.toTheMenu(kDirectory).down().enter();
    run.key(KeyPress::character(key::kSmallP));
    run.enter().enter();
    run.key(KeyPress::character(key::kSmallQ));
}

void addMagazine(MemoryFileSystem& files) {
    files.addFile(std::string(kDirectory) + "VIEW.DAT",
                  "2\r\nONE.TXT    First\r\nTWO.TXT    Second\r\n");
    std::string two_pages;
    for (int line = 1; line <= 30; ++line) two_pages += "Line " + std::to_string(line) + "\r\n";
    files.addFile(std::string(kDirectory) + "ONE.TXT", "Short.\r\n");
    files.addFile(std::string(kDirectory) + "TWO.TXT", two_pages);
}

TEST(WaysOut, ClosingTheWindowAtAnyMomentIsTheNormalEnd) {
    std::uint64_t calls_of_a_visit = 0;
    {
        SCOPED_TRACE("the whole visit, never closed");
        ScriptedRun run;
        addMagazine(run.files());
        typeVisit(run);
        ASSERT_EQ(run.run(), 0);
        ASSERT_EQ(run.platform().keysLeft(), 0u);
        ASSERT_EQ(run.printer().pages().size(), 1u);
        calls_of_a_visit = run.platform().calls();
    }
    // Every moment of the visit: the title's ticks, the flushes, each wait for a key.
    ASSERT_GT(calls_of_a_visit, 200u) << "the visit passes every screen";
    for (std::uint64_t close_at = 1; close_at <= calls_of_a_visit; ++close_at) {
        SCOPED_TRACE("closed at call " + std::to_string(close_at));
        ScriptedRun run;
        addMagazine(run.files());
        typeVisit(run);
        run.platform().endAtCall(close_at);

        EXPECT_EQ(run.run(), 0);
        EXPECT_EQ(run.platform().calls(), close_at) << "nothing runs on after the request";
        EXPECT_TRUE(run.platform().startStateRestored());
        EXPECT_FALSE(run.platform().displayOpen());
        EXPECT_EQ(run.report(), "");
        EXPECT_EQ(run.openFiles(), 0);
        // One moment that goes wrong tends to take its neighbours with it: the first is enough.
        ASSERT_FALSE(::testing::Test::HasFailure()) << "the first moment that goes wrong";
    }
}

}  // namespace
}  // namespace zelk
