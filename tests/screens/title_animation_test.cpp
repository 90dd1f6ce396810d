#include "screens/title_animation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/console/console.h"
#include "core/console/viewer_state.h"
#include "core/display/framebuffer.h"
#include "core/input/key_press.h"
#include "platform/memory/memory_platform.h"
#include "support/screen_reader.h"

namespace zelk {
namespace {

using testing::allPixels;
using testing::rowColours;
using testing::rowText;

constexpr int kTitleColour = 12;
constexpr int kPromptColour = 13;
constexpr int kSlideSteps = 35;
// The captured rectangle on the first screen and where its left edge goes during the slide.
constexpr int kCaptureLeftPx = 200;
constexpr int kCaptureTopPx = 1;
constexpr int kCaptureWidthPx = 181;
constexpr int kCaptureHeightPx = 20;
constexpr int kSlideLeftPx = 210;
constexpr int kRestTopPx = 175;

// What the screen must look like with the title bitmap at (kSlideLeftPx, top_px) and nothing
// else: the captured rectangle of the first screen, copied there onto black.
Framebuffer titleAt(const Framebuffer& first_screen, int top_px) {
    Framebuffer expected;
    for (int j = 0; j < kCaptureHeightPx; ++j) {
        for (int i = 0; i < kCaptureWidthPx; ++i) {
            expected.set(kSlideLeftPx + i, top_px + j,
                         first_screen.at(kCaptureLeftPx + i, kCaptureTopPx + j));
        }
    }
    return expected;
}

std::string firstDifference(const Framebuffer& actual, const Framebuffer& expected) {
    for (int y = 0; y < Framebuffer::kHeightPx; ++y) {
        for (int x = 0; x < Framebuffer::kWidthPx; ++x) {
            if (actual.at(x, y) != expected.at(x, y)) {
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       std::to_string(actual.at(x, y)) + ", expected " +
                       std::to_string(expected.at(x, y));
            }
        }
    }
    return "same";
}

int firstLitRowPx(const Framebuffer& frame) {
    for (int y = 0; y < Framebuffer::kHeightPx; ++y) {
        if (!allPixels(frame, 0, y, Framebuffer::kWidthPx - 1, y, 0)) return y;
    }
    return -1;
}

class TitleAnimationTest : public ::testing::Test {
  protected:
    TitleAnimationTest() {
        platform_.keepFrames();
        console_.open();
    }

    void run() { TitleAnimation(console_).run(state_); }

    MemoryPlatform platform_;
    Console console_{platform_};
    ViewerState state_;
};

TEST_F(TitleAnimationTest, TitleShowsAtTheTopThenSlidesDownOneStepPerTick) {
    platform_.type(KeyPress::character(key::kEnter));
    run();

    // The first screen, then one per slide step, then the final screen with the prompt.
    const std::vector<Framebuffer>& frames = platform_.frames();
    ASSERT_EQ(frames.size(), 1u + kSlideSteps + 1u);
    EXPECT_EQ(platform_.ticks(), 1u + kSlideSteps);

    const Framebuffer& first = frames.front();
    EXPECT_EQ(rowText(first, 1),
              std::string(29, ' ') + "ZELK MAGAZINE VIEW" + std::string(33, ' '));
    EXPECT_EQ(rowColours(first, 1),
              std::string(29, '.') + "CCCC.CCCCCCCC.CCCC" + std::string(33, '.'));
    EXPECT_TRUE(allPixels(first, 0, 16, 639, 479, 0));

    // The glyphs' first lit pixel row lies this far below the bitmap's top edge.
    const int lit_below_top_px = firstLitRowPx(first) - kCaptureTopPx;
    std::vector<int> top_edges;
    std::vector<int> expected_edges;
    for (int step = 1; step <= kSlideSteps; ++step) {
        const Framebuffer& frame = frames[static_cast<std::size_t>(step)];
        const int top_px = firstLitRowPx(frame) - lit_below_top_px;
        top_edges.push_back(top_px);
        expected_edges.push_back(2 + 5 * (step - 1));
        // The bitmap alone on black: no trace of the title at the top or of earlier steps.
        SCOPED_TRACE("step " + std::to_string(step));
        EXPECT_EQ(firstDifference(frame, titleAt(first, top_px)), "same");
    }
    EXPECT_EQ(top_edges, expected_edges);
    EXPECT_EQ(top_edges.back(), 172);
}

TEST_F(TitleAnimationTest, FinalScreenHoldsTheRestingTitleAndThePromptOnly) {
    platform_.type(KeyPress::character(key::kEnter));
    run();

    const Framebuffer& first = platform_.frames().front();
    Framebuffer screen = platform_.lastFrame();
    EXPECT_EQ(rowText(screen, 15),
              std::string(27, ' ') + "PRESS [ENTER] TO CONTINUE" + std::string(28, ' '));
    EXPECT_EQ(rowColours(screen, 15),
              std::string(27, '.') + "DDDDD.DDDDDDD.DD.DDDDDDDD" + std::string(28, '.'));
    EXPECT_TRUE(allPixels(screen, 0, 0, 639, 15, 0)) << "row 1 is black";

    // Within (210,175)-(390,194) exactly the bitmap, in the title's colour.
    const Framebuffer resting = titleAt(first, kRestTopPx);
    for (int y = kRestTopPx; y < kRestTopPx + kCaptureHeightPx; ++y) {
        for (int x = kSlideLeftPx; x < kSlideLeftPx + kCaptureWidthPx; ++x) {
            ASSERT_EQ(screen.at(x, y), resting.at(x, y)) << "at (" << x << ", " << y << ")";
            ASSERT_TRUE(screen.at(x, y) == 0 || screen.at(x, y) == kTitleColour);
        }
    }
    EXPECT_FALSE(allPixels(screen, 210, 175, 390, 194, 0));

    // Everything else is black.
    for (int y = kRestTopPx; y < kRestTopPx + kCaptureHeightPx; ++y) {
        for (int x = kSlideLeftPx; x < kSlideLeftPx + kCaptureWidthPx; ++x) screen.set(x, y, 0);
    }
    for (int y = 14 * 16; y < 15 * 16; ++y) {
        for (int x = 0; x < Framebuffer::kWidthPx; ++x) screen.set(x, y, 0);
    }
    EXPECT_TRUE(allPixels(screen, 0, 0, 639, 479, 0));
    EXPECT_EQ(console_.currentColour(), kPromptColour);
}

TEST_F(TitleAnimationTest, KeepsTheTitleBitmapInItsStoredForm) {
    platform_.type(KeyPress::character(key::kEnter));
    run();

    EXPECT_EQ(state_.title_bitmap[0], kCaptureWidthPx);
    EXPECT_EQ(state_.title_bitmap[1], kCaptureHeightPx);
    // 1,844 of the 2,002 bytes are used; the rest of the field stays as it was.
    const std::size_t used_words = 1844 / 2;
    for (std::size_t i = used_words; i < state_.title_bitmap.size(); ++i) {
        ASSERT_EQ(state_.title_bitmap[i], 0) << "word " << i;
    }
    bool any_set = false;
    for (std::size_t i = 2; i < used_words; ++i) any_set = any_set || state_.title_bitmap[i] != 0;
    EXPECT_TRUE(any_set);
}

TEST_F(TitleAnimationTest, EnterTypedDuringTheSlideEndsTheWaitOnceThePromptIsWritten) {
    platform_.typeAtTick(4, KeyPress::character(key::kSmallQ));
    platform_.typeAtTick(10, KeyPress::character(key::kEnter));
    // Nothing else is scripted: a screen that took the Enter early, or ignored it, would wait
    // for a key that never comes.
    run();

    EXPECT_EQ(platform_.ticks(), 1u + kSlideSteps) << "the slide is not shortened";
    EXPECT_EQ(platform_.frames().size(), 1u + kSlideSteps + 1u);
    EXPECT_EQ(testing::rowTrimmed(platform_.lastFrame(), 15),
              std::string(27, ' ') + "PRESS [ENTER] TO CONTINUE");
    EXPECT_EQ(platform_.keysLeft(), 0u);
}

TEST_F(TitleAnimationTest, OtherKeysAtThePromptDoNothing) {
    platform_.type(KeyPress::extended(scan::kDown));
    platform_.type(KeyPress::character(key::kEscape));
    platform_.type(KeyPress::character(key::kSmallQ));
    platform_.type(KeyPress::character(key::kEnter));
    platform_.type(KeyPress::character(key::kSmallQ));  // after the screen ended
    run();

    EXPECT_EQ(platform_.keysLeft(), 1u) << "the screen ends on the first Enter";
    EXPECT_EQ(platform_.frames().size(), 1u + kSlideSteps + 1u) << "nothing was redrawn";
    EXPECT_EQ(console_.framebuffer(), platform_.lastFrame());
}

}  // namespace
}  // namespace zelk
