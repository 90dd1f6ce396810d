// Closing the window may happen at any moment: on the title while it slides, in the middle of
// typing the directory, during the menu's key flush, on a page, right after printing. Wherever
// it comes, the viewer makes its normal end with the start display back and no file open.
#include <gtest/gtest.h>

#include <string>

#include "core/key_press.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_platform.h"
#include "platform/memory/memory_printer_port.h"
#include "viewer/viewer.h"

namespace zelk {
namespace {

constexpr const char* kDirectory = "MAG/";

// Asks for the end at the given call (a key poll, a wait for a key or a tick wait), counting
// from 1; 0 never.
class ClosingPlatform : public MemoryPlatform {
  public:
    explicit ClosingPlatform(int close_at_call) : close_at_call_(close_at_call) {}
    KeyPress takeKey() override {
        count();
        return MemoryPlatform::takeKey();
    }
    KeyPress waitForKey() override {
        count();
        return MemoryPlatform::waitForKey();
    }
    void waitForTickAfter(std::uint64_t tick) override {
        count();
        MemoryPlatform::waitForTickAfter(tick);
    }
    int calls() const { return calls_; }

  private:
    void count() {
        if (++calls_ == close_at_call_) requestEnd();
    }
    int close_at_call_;
    int calls_ = 0;
};

// A reader who goes through a two-page article, prints its first page and quits.
void typeVisit(MemoryPlatform& platform) {
    const KeyPress enter = KeyPress::character(key::kEnter);
    platform.type(enter);
    platform.typeText(kDirectory);
    platform.type(enter);
    platform.type(KeyPress::extended(scan::kDown));
    platform.type(enter);
    platform.type(KeyPress::character(key::kSmallP));
    platform.type(enter);
    platform.type(enter);
    platform.type(KeyPress::character(key::kSmallQ));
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
    int calls_of_a_visit = 0;
    {
        SCOPED_TRACE("the whole visit, never closed");
        ClosingPlatform platform(0);
        MemoryFileSystem files;
        MemoryPrinterPort printer;
        addMagazine(files);
        typeVisit(platform);
        ASSERT_EQ(Viewer(platform, files, printer).run(), 0);
        ASSERT_EQ(platform.keysLeft(), 0u);
        ASSERT_EQ(printer.pages().size(), 1u);
        calls_of_a_visit = platform.calls();
    }
    // Every moment of the visit: the title's ticks, the flushes, each wait for a key.
    ASSERT_GT(calls_of_a_visit, 200) << "the visit passes every screen";
    for (int close_at = 1; close_at <= calls_of_a_visit; ++close_at) {
        SCOPED_TRACE("closed at call " + std::to_string(close_at));
        ClosingPlatform platform(close_at);
        MemoryFileSystem files;
        MemoryPrinterPort printer;
        addMagazine(files);
        typeVisit(platform);

        EXPECT_EQ(Viewer(platform, files, printer).run(), 0);
        EXPECT_EQ(platform.calls(), close_at) << "nothing runs on after the request";
        EXPECT_TRUE(platform.startStateRestored());
        EXPECT_FALSE(platform.displayOpen());
        EXPECT_EQ(platform.startScreenText(), "");
        EXPECT_EQ(files.openFiles(), 0);
    }
}

}  // namespace
}  // namespace zelk
