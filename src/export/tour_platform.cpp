#include "export/tour_platform.h"

#include <cmath>
#include <span>
#include <stdexcept>

#include "contents/contents_menu.h"
#include "core/errors/fatal_error.h"
#include "core/input/key_press.h"

namespace zelk {

namespace {

int whole(float value) {
    return static_cast<int>(std::lround(value));
}

}  // namespace

// Only the screen as it stands is kept: an export of a long article shows many frames.
void TourPlatform::showFrame(const Framebuffer& frame, const FrameRegion&) {
    screen_ = frame;
}

KeyPress TourPlatform::waitForKey() {
    type(nextKey());
    return MemoryPlatform::waitForKey();
}

KeyPress TourPlatform::nextKey() {
    if (state_ == nullptr) throw std::logic_error("the tour watches no viewer");
    switch (stage_) {
        case Stage::kTitle:
            stage_ = Stage::kPrompt;
            return KeyPress::character(key::kEnter);
        case Stage::kPrompt:
            // An empty line: the magazine directory is the folder of the watched files.
            stage_ = Stage::kChecking;
            return KeyPress::character(key::kEnter);
        case Stage::kChecking:
            // The catalogue load opens the catalogue; without one the prompt shows its repair
            // screen, which Enter leaves for the normal end.
            if (files_.opens() == 0) {
                stage_ = Stage::kRepair;
                return KeyPress::character(key::kEnter);
            }
            stage_ = Stage::kMenu;
            observer_.contentsShown(ContentsMenu::entriesRead(state_->entry_count), screen_);
            return contentsKey();
        case Stage::kMenu:
            return contentsKey();
        case Stage::kOpening:
            // Enter in the contents opens nothing when the catalogue lists no article.
            if (files_.openFiles() == 0) {
                stage_ = Stage::kDone;
                return KeyPress::character(key::kCapitalQ);
            }
            stage_ = Stage::kArticle;
            page_ = 0;
            switch (observer_.articleOpened(
                {article_, entry_, files_.lastOpened(), files_.lastOpenedLocation()})) {
                case TourObserver::Next::kPageThrough:
                    return pageKey();
                case TourObserver::Next::kNextArticle:
                    endViewer(Ending::kNextArticle);
                case TourObserver::Next::kEnd:
                    endViewer(Ending::kEnd);
            }
            break;
        case Stage::kArticle:
            return pageKey();
        case Stage::kRepair:
        case Stage::kDone:
            break;
    }
    throw std::logic_error("the viewer waits for a key after its end");
}

KeyPress TourPlatform::contentsKey() {
    const int now = selection();
    if (moved_down_ && now <= selection_before_down_) {
        stage_ = Stage::kDone;
        return KeyPress::character(key::kCapitalQ);
    }
    moved_down_ = false;
    if (now < article_) {
        moved_down_ = true;
        selection_before_down_ = now;
        return KeyPress::extended(scan::kDown);
    }
    if (now != article_) throw std::logic_error("the contents passed the article sought");
    entry_ = state_->entries.at(static_cast<std::size_t>(now));
    stage_ = Stage::kOpening;
    return KeyPress::character(key::kEnter);
}

// The article stays open while its pages are shown: the pager closes it when the reader
// leaves the last page.
KeyPress TourPlatform::pageKey() {
    if (files_.openFiles() == 0) {
        observer_.articleClosed(article_);
        ++article_;
        stage_ = Stage::kMenu;
        return contentsKey();
    }
    ++page_;
    const int lines = whole(state_->line_count);
    if (!observer_.pageShown(article_, page_, screen_,
                             std::span<const std::string>(state_->page_buffer)
                                 .subspan(1, static_cast<std::size_t>(lines)))) {
        endViewer(Ending::kEnd);
    }
    return KeyPress::character(key::kEnter);
}

void TourPlatform::endViewer(Ending ending) {
    ending_ = ending;
    throw EndRequest();
}

int TourPlatform::selection() const {
    return whole(state_->selection);
}

}  // namespace zelk
