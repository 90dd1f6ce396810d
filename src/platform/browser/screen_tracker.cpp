#include "platform/browser/screen_tracker.h"

namespace zelk {

void ScreenTracker::startRun() {
    screen_ = Screen::kTitle;
    magazine_title_.clear();
}

void ScreenTracker::lineWaited() {
    screen_ = Screen::kPrompt;
}

// The prompt waits for its line alone: a key asked for once the line is in is the repair
// screen's Enter.
void ScreenTracker::keyWaited() {
    if (screen_ == Screen::kPrompt) screen_ = Screen::kRepair;
}

void ScreenTracker::titleShown(std::string_view utf8_title) {
    if (magazine_title_.empty()) magazine_title_ = utf8_title;
    screen_ = utf8_title == magazine_title_ ? Screen::kContents : Screen::kArticle;
}

void ScreenTracker::ended() {
    screen_ = Screen::kNone;
}

int ScreenTracker::offeredKeys() const {
    using namespace offered_key;
    switch (screen_) {
        case Screen::kNone:
            return 0;
        case Screen::kTitle:
        case Screen::kRepair:
            return kEnter;
        case Screen::kPrompt:
            return kLine | kEnter;
        case Screen::kContents:
            return kUp | kDown | kEnter | kQ;
        case Screen::kArticle:
            return kEnter | kP;
    }
    return 0;
}

}  // namespace zelk
