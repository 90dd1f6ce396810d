#include "core/ports/fallback_platform.h"

namespace zelk {

bool FallbackPlatform::openDisplay() {
    if (active_->openDisplay()) return true;
    if (!make_other_) return false;
    const Maker make_other = std::move(make_other_);
    make_other_ = nullptr;
    // What the preferred host set up (its signal handlers) is undone before the other sets up
    // its own; the other then makes the report if its display fails too.
    active_.reset();
    active_ = make_other();
    active_->recordStartState();
    return active_->openDisplay();
}

}  // namespace zelk
