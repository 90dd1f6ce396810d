#pragma once

#include <string_view>

#include "core/console/console.h"
#include "core/console/viewer_state.h"
#include "core/display/colour.h"

namespace zelk {

// The opening screen: the title slides down the screen and waits for Enter.
class TitleAnimation {
  public:
    // The magazine's name, where it is first written before it slides.
    static constexpr std::string_view kTitleText = "ZELK MAGAZINE VIEW";
    static constexpr int kTitleRow = 1;
    static constexpr int kTitleColumn = 30;
    static constexpr int kTitleColour = colour::kLightRed;

    explicit TitleAnimation(Console& console) : console_(console) {}
    void run(ViewerState& state);

  private:
    Console& console_;
};

}  // namespace zelk
