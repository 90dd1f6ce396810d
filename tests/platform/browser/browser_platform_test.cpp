// The browser host on this machine, against a page of the test's own (fake_page.h): keys as the
// page's key events describe them, waits that return to the page, the tick clock on the page's
// clock, frames and the start screen as the page gets them.
#include "platform/browser/browser_platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/display/colour.h"
#include "core/errors/fatal_error.h"
#include "core/input/key_press.h"
#include "core/ports/tick_clock.h"
#include "fake_page.h"
#include "platform/browser/browser_printer_port.h"
#include "platform/browser/page_file_system.h"
#include "viewer/viewer.h"

namespace zelk {
namespace {

using testing::fakePage;

// Drives BrowserPlatform against the fake page and checks both what the viewer gets back and what
// the page was given. Key events go in through keyDown, either directly or as scripted events that
// the fake runs one per wait, and come out of takeKey and waitForKey. Time moves only when a test
// sets the fake clock or the platform sleeps on it. The tests that use the page share one object,
// so it is reset before each use.
std::string describe(const std::vector<KeyPress>& keys) {
    std::string text;
    for (const KeyPress& key : keys) {
        if (!text.empty()) text += ' ';
        text += std::to_string(key.firstCode());
        // An extended key has 0 as its first code, so Down reads "0,80" where Enter reads "13".
        if (key.isExtended()) text += "," + std::to_string(key.lastCode());
    }
    return text.empty() ? "none" : text;
}

TEST(DomKeyDown, KeyEventsGiveTheWindowsPcCodes) {
    using namespace dom_modifier;
    struct Case {
        const char* name;
        DomKeyDown key_down;
        std::string expected;
    };
    // Each event gives the key's place, what it types, and the modifiers. Plain keys follow what
    // is typed: KeyA typing q gives 113. Alt also follows the typed letter, so KeyQ typing a gives
    // 0,30, the code of A, and not 0,16. Ctrl turns c into 3, its position in the alphabet, and
    // falls back on the key's place when the letter is of another script. AltGr wins over Ctrl and
    // Alt, so the @ stays a character.
    const std::vector<Case> cases = {
        {"Enter", {"Enter", "Enter", 0}, "13"},
        {"keypad Enter", {"NumpadEnter", "Enter", 0}, "13"},
        {"a", {"KeyA", "a", 0}, "97"},
        {"Shift+A", {"KeyA", "A", kShift}, "65"},
        {"Q on a French layout, where the A key types it", {"KeyA", "q", 0}, "113"},
        {"Down", {"ArrowDown", "ArrowDown", 0}, "0,80"},
        {"Backspace", {"Backspace", "Backspace", 0}, "8"},
        {"Esc", {"Escape", "Escape", 0}, "27"},
        {"Space", {"Space", " ", 0}, "32"},
        {"F5", {"F5", "F5", 0}, "0,63"},
        {"keypad 8 with Num Lock", {"Numpad8", "8", 0}, "56"},
        {"keypad 8 without Num Lock", {"Numpad8", "ArrowUp", 0}, "0,72"},
        {"Ctrl+C", {"KeyC", "c", kCtrl}, "3"},
        {"Alt+Q", {"KeyQ", "q", kAlt}, "0,16"},
        {"Alt with the A of a French layout, where US has Q", {"KeyQ", "a", kAlt}, "0,30"},
        {"Alt+Shift+1 is Alt+1", {"Digit1", "!", kAlt | kShift}, "0,120"},
        {"Ctrl with a letter of another script: the key's place", {"KeyC", "\xD1\x81", kCtrl}, "3"},
        {"AltGr+2 on a German layout", {"Digit2", "@", kAltGraph}, "64"},
        {"AltGr reported as Ctrl+Alt", {"KeyQ", "@", kCtrl | kAlt | kAltGraph}, "64"},
        {"e acute", {"Digit2", "\xC3\xA9", 0}, "130"},
        {"euro sign: no code page 437 form", {"KeyE", "\xE2\x82\xAC", kAltGraph}, "none"},
        {"dead key", {"BracketLeft", "Dead", 0}, "none"},
        {"Shift alone", {"ShiftLeft", "Shift", kShift}, "none"},
        {"Ctrl+Break", {"Pause", "Cancel", kCtrl}, "0,0"},
        {"unknown key", {"", "Unidentified", 0}, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(keyPressesForDomKeyDown(c.key_down)), c.expected);
    }
}

class BrowserPlatformTest : public ::testing::Test {
  protected:
    // The page outlives each test, so leftovers of the last one must go. Fixture members are built
    // before SetUp runs, so platform_ already exists when the page is replaced.
    void SetUp() override { testing::resetPage(); }

    // Queues a key that arrives in the middle of a later wait, as a real event would. The event is
    // captured by value because the caller's temporary is gone by then.
    void typeWhenWaiting(DomKeyDown key_down) {
        fakePage().on_wait.push_back([this, key_down] { platform_.keyDown(key_down); });
    }

    BrowserPlatform platform_;
};

TEST_F(BrowserPlatformTest, WaitsOnThePageUntilAKeyComesAndTakesKeysInOrder) {
    fakePage().on_wait.push_back([] {});  // an event that brings no key: the wait goes on
    typeWhenWaiting({"KeyQ", "q", 0});
    EXPECT_EQ(platform_.waitForKey(), KeyPress::character(key::kSmallQ));
    EXPECT_EQ(fakePage().waits, 2);

    platform_.keyDown({"ArrowUp", "ArrowUp", 0});
    platform_.keyDown({"Enter", "Enter", 0});
    EXPECT_EQ(platform_.takeKey(), KeyPress::extended(scan::kUp));
    EXPECT_EQ(platform_.waitForKey(), KeyPress::character(key::kEnter));
    EXPECT_EQ(fakePage().waits, 2) << "keys already there need no wait";
    EXPECT_TRUE(platform_.takeKey().empty());
}

TEST_F(BrowserPlatformTest, AnEndRequestEndsTheWaitAndTheNextRunStartsAfresh) {
    platform_.keyDown({"KeyA", "a", 0});
    platform_.requestEnd();
    // The A is still queued, yet the end request comes first: no key is handed out once it is set.
    EXPECT_THROW(platform_.takeKey(), EndRequest);
    EXPECT_THROW(platform_.waitForTickAfter(platform_.clockTicks()), EndRequest);

    platform_.startRun();
    EXPECT_TRUE(platform_.takeKey().empty()) << "a key of the last run was left over";
    // The request now arrives during the wait. If the wait went on regardless, the next one would
    // find the script empty and throw PageScriptDone, which fails this check.
    fakePage().on_wait.push_back([this] { platform_.requestEnd(); });
    EXPECT_THROW(platform_.waitForKey(), EndRequest);
}

TEST_F(BrowserPlatformTest, TheClockTicksOnThePagesClockAndWaitsSleepToTheNextTick) {
    const std::uint64_t start = platform_.clockTicks();
    EXPECT_EQ(start, 0u);
    // One second at 18.2 ticks a second is 18.2 ticks, and only whole ones count.
    fakePage().now_ms += 1000.0;
    EXPECT_EQ(platform_.clockTicks(), 18u) << "18.2 ticks a second";

    for (std::uint64_t tick = 18; tick < 60; ++tick) {
        SCOPED_TRACE(tick);
        platform_.waitForTickAfter(tick);
        EXPECT_EQ(platform_.clockTicks(), tick + 1);
        // The clock stands at the start of the tick, within the page clock's rounding.
        const double start_ms =
            static_cast<double>(tick_clock::startOfTick(tick + 1).count()) / 1e6;
        // The fake clock stood at 1000 ms at tick 0, so that much is taken off. The first wait,
        // from tick 18, should end about 1044 ms later, at the start of tick 19.
        EXPECT_NEAR(fakePage().now_ms - 1000.0, start_ms, 1.0);
    }
    const std::size_t sleeps = fakePage().sleeps_ms.size();
    // The fake records even a sleep of zero, so an unchanged count means the page was not asked at
    // all.
    platform_.waitForTickAfter(3);
    EXPECT_EQ(fakePage().sleeps_ms.size(), sleeps) << "a tick long past needs no sleep";
}

TEST_F(BrowserPlatformTest, FramesReachTheCanvasInTheVgaColoursOnlyWhereTheyChanged) {
    ASSERT_TRUE(platform_.openDisplay());
    EXPECT_TRUE(fakePage().display_shown);
    Framebuffer frame;
    frame.fill(colour::kYellow);
    platform_.showFrame(frame, FrameRegion::whole());
    frame.set(100, 200, colour::kLightRed);
    frame.set(0, 0, colour::kBrightWhite);  // outside the region said to have changed
    // The region is left, top, right, bottom, with the last two exclusive: one 8 by 16 cell that
    // holds the red pixel at 100,200.
    platform_.showFrame(frame, {96, 192, 104, 208});

    ASSERT_EQ(fakePage().shown.size(), 2u);
    EXPECT_EQ(fakePage().shown[1], (FrameRegion{96, 192, 104, 208}));
    // Red, green, blue, alpha in memory order.
    EXPECT_EQ(fakePage().canvas[200 * 640 + 100], 0xFF5555FFu);
    EXPECT_EQ(fakePage().canvas[200 * 640 + 101], 0xFF55FFFFu);
    EXPECT_EQ(fakePage().canvas[0], 0xFF55FFFFu);
}

// Assistive technology reads out every change of the text: an unchanged text is not sent again.
TEST_F(BrowserPlatformTest, TheScreensTextReachesThePageWhenItChanges) {
    platform_.openDisplay();
    Framebuffer frame;
    frame.drawGlyph(0, 0, 'A', colour::kYellow);
    platform_.showFrame(frame, FrameRegion::whole());
    frame.drawGlyph(0, 0, 'A', colour::kLightRed);  // another colour, the same text
    platform_.showFrame(frame, {0, 0, 8, 16});
    frame.drawGlyph(0, 1, 'B', colour::kYellow);
    // Only the second cell is named as changed, yet the text sent must still hold the A of the
    // first.
    platform_.showFrame(frame, {8, 0, 16, 16});
    ASSERT_EQ(fakePage().screen_texts.size(), 2u);
    EXPECT_EQ(fakePage().screen_texts[0].substr(0, 2), "A\n");
    EXPECT_EQ(fakePage().screen_texts[1].substr(0, 3), "AB\n");
}

// A whole run on the browser host: at each wait the page offers the keys of the screen on show,
// and none once the run is over.
TEST(BrowserHostRun, TheKeysOfferedAreThoseOfTheScreenOnShow) {
    using namespace offered_key;
    // Key sets are bit masks, joined with |. The title and the repair screen offer the same set,
    // so the order of the waits tells them apart.
    constexpr int kTitle = kEnter;
    constexpr int kPrompt = kLine | kEnter;
    constexpr int kContents = kUp | kDown | kEnter | kQ;
    constexpr int kArticle = kEnter | kP;
    constexpr int kRepair = kEnter;
    const DomKeyDown enter{"Enter", "Enter", 0};
    struct Case {
        const char* name;
        std::vector<DomKeyDown> keys;  // one at each wait
        std::vector<int> offered;      // at each wait
    };
    // The offer is noted before the wait's key arrives, so entry n of both lists belongs to the
    // same screen. In the first case the empty line at the prompt takes the current folder, MAG,
    // and leads to the contents. In the second, X and Enter need a wait each, which is why the
    // prompt appears twice.
    const std::vector<Case> cases = {
        {"the title, an empty line, an article and back, then Q",
         {enter, enter, enter, enter, {"KeyQ", "q", 0}},
         {kTitle, kPrompt, kContents, kArticle, kContents}},
        {"a folder without the catalogue, then the repair screen",
         {enter, {"KeyX", "x", 0}, enter, enter},
         {kTitle, kPrompt, kPrompt, kRepair}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::resetPage();
        PageFileSystem files;
        files.addFile("MAG/VIEW.DAT", "1\r\nART.TXT Art\r\n");
        files.addFile("MAG/ART.TXT", "One line\r\n");
        ASSERT_TRUE(files.setCurrentFolder("MAG"));
        BrowserPlatform platform;
        BrowserPrinterPort printer;
        for (const DomKeyDown& key : c.keys) {
            // The key is copied, but the platform is held by reference; the queued events may run
            // only while this case's platform exists.
            fakePage().on_wait.push_back([&platform, key] { platform.keyDown(key); });
        }
        platform.startRun();
        EXPECT_EQ(Viewer(platform, files, printer).run(), 0);
        // Comparing the whole list also checks the number of waits: one too many or too few fails.
        EXPECT_EQ(fakePage().offered_at_waits, c.offered);
        EXPECT_EQ(fakePage().offered_keys, 0) << "the start screen takes no keys";
    }
}

TEST_F(BrowserPlatformTest, TheStartScreenShowsTheReportAsText) {
    platform_.openDisplay();
    platform_.restoreStartState();
    EXPECT_TRUE(fakePage().start_screen_shown);
    // The two bytes at the end are code page 437 characters, a smiley and a sharp s. The page must
    // get them as UTF-8, three bytes and two.
    platform_.writeStartScreen("\nError 53 at pgm-ctr: 203 \x01\xE1", colour::kLightGrey);
    EXPECT_EQ(fakePage().start_screen, "\nError 53 at pgm-ctr: 203 \xE2\x98\xBA\xC3\x9F");
    // The text colour is plain 0xRRGGBB without alpha, unlike the canvas pixels.
    EXPECT_EQ(fakePage().start_screen_rgb, 0xAAAAAAu);
}

}  // namespace
}  // namespace zelk
