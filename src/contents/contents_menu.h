#pragma once

#include "core/console.h"
#include "core/viewer_state.h"

namespace zelk {

enum class MenuChoice { OpenArticle, Quit };

// The list of articles with its highlight and the quit line.
class ContentsMenu {
public:
    explicit ContentsMenu(Console& console) : console_(console) {}
    MenuChoice run(ViewerState& state);

private:
    Console& console_;
};

}  // namespace zelk
