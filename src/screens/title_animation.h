#pragma once

#include "core/console/console.h"
#include "core/console/viewer_state.h"

namespace zelk {

// The opening screen: the title slides down the screen and waits for Enter.
class TitleAnimation {
  public:
    explicit TitleAnimation(Console& console) : console_(console) {}
    void run(ViewerState& state);

  private:
    Console& console_;
};

}  // namespace zelk
