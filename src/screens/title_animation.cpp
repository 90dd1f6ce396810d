#include "screens/title_animation.h"

#include <span>
#include <string_view>

#include "core/display/colour.h"
#include "core/display/screen_block.h"
#include "core/errors/location.h"
#include "core/text/whole_number.h"

namespace zelk {

namespace {

// As many blanks as the title has characters: they repaint its cells black.
constexpr std::string_view kTitleEraser = "                  ";
static_assert(kTitleEraser.size() == TitleAnimation::kTitleText.size());

// The rectangle around the written title that becomes the title bitmap.
constexpr int kCaptureLeftPx = 200;
constexpr int kCaptureTopPx = 1;
constexpr int kCaptureRightPx = 380;
constexpr int kCaptureBottomPx = 20;

// One clock tick: the pace of the slide.
constexpr double kStepDelaySeconds = 0.03;

// The slide: the counter runs 1, 6, ..., 171 and the bitmap's top edge is one below it.
constexpr int kSlideLeftPx = 210;
constexpr float kSlideFirst = 1.0f;
constexpr float kSlideLast = 175.0f;
constexpr float kSlideStep = 5.0f;
constexpr float kSlideTopBelowCounterPx = 1.0f;
constexpr int kRestTopPx = 175;

constexpr int kPromptColour = colour::kLightMagenta;
constexpr int kPromptRow = 15;
constexpr int kPromptColumn = 28;
constexpr std::string_view kPromptText = "PRESS [ENTER] TO CONTINUE";

}  // namespace

void TitleAnimation::run(ViewerState& state) {
    console_.clear();
    console_.setColour(kTitleColour);
    console_.moveTo(kTitleRow, kTitleColumn);
    console_.write(kTitleText);
    console_.endLine();

    const ScreenBlock captured =
        console_.captureBlock(kCaptureLeftPx, kCaptureTopPx, kCaptureRightPx, kCaptureBottomPx,
                              sizeof state.title_bitmap);
    captured.store(state.title_bitmap);
    console_.delay(kStepDelaySeconds);

    console_.moveTo(kTitleRow, kTitleColumn);
    console_.write(kTitleEraser);
    console_.endLine();

    // The bitmap is placed from its stored form in the state, where it stays after the screen.
    const ScreenBlock title = ScreenBlock::load(state.title_bitmap);
    for (float counter = kSlideFirst; counter <= kSlideLast; counter += kSlideStep) {
        const int top_px =
            roundToWhole(counter + kSlideTopBelowCounterPx, location::kTitleSlideTop);
        console_.xorBlock(kSlideLeftPx, top_px, title);
        console_.delay(kStepDelaySeconds);
        console_.xorBlock(kSlideLeftPx, top_px, title);
    }
    console_.xorBlock(kSlideLeftPx, kRestTopPx, title);

    console_.moveTo(kPromptRow, kPromptColumn);
    console_.setColour(kPromptColour);
    console_.write(kPromptText);
    console_.endLine();

    console_.waitForEnter();
}

}  // namespace zelk
