#pragma once

#include <string>

#include "core/console/viewer_state.h"
#include "core/display/framebuffer.h"
#include "export/tour_observer.h"
#include "export/watched_files.h"
#include "platform/memory/memory_platform.h"

namespace zelk {

// The in-memory platform, typing what a reader types to see every page of every article from
// a given one on: Enter on the title, an empty line at the prompt (the files come from the
// magazine's folder), then in the contents Down to the article and Enter, Enter on each page
// until the contents come back, and so on to the last entry, where Q ends the viewer. It
// reads back each page the viewer shows and hands it to the observer. When the observer wants
// no more of an article, or no more at all, the viewer is ended as a reader closing the
// window ends it.
class TourPlatform : public MemoryPlatform {
  public:
    enum class Stage {
        kTitle,     // the title waits for Enter
        kPrompt,    // the prompt waits for the directory
        kChecking,  // the catalogue is looked for and loaded
        kMenu,      // the contents, moving to the article
        kOpening,   // Enter in the contents, the article not yet shown
        kArticle,   // the article's pages
        kRepair,    // no catalogue: the repair screen, then the normal end
        kDone,      // every article seen: Q
    };

    TourPlatform(WatchedFiles& files, TourObserver& observer, int first_article)
        : files_(files), observer_(observer), article_(first_article) {}

    // The state of the viewer being driven, to read its pages and its selection.
    void watch(const ViewerState& state) { state_ = &state; }

    Stage stage() const { return stage_; }
    // The article shown or sought.
    int article() const { return article_; }
    // The entry of that article, once the contents reached it.
    const std::string& entry() const { return entry_; }
    // Why the viewer was ended, when the observer ended it.
    enum class Ending { kNone, kNextArticle, kEnd };
    Ending ending() const { return ending_; }

    void showFrame(const Framebuffer& frame, const FrameRegion& changed) override;
    KeyPress waitForKey() override;

  private:
    KeyPress nextKey();
    KeyPress contentsKey();
    KeyPress pageKey();
    int selection() const;
    [[noreturn]] void endViewer(Ending ending);

    WatchedFiles& files_;
    TourObserver& observer_;
    const ViewerState* state_ = nullptr;
    Framebuffer screen_;
    Stage stage_ = Stage::kTitle;
    int article_ = 1;
    int page_ = 0;
    std::string entry_;
    // Down was the last key, from this selection: if the selection is not greater now, the
    // contents wrapped round and there is no article after the last one seen.
    bool moved_down_ = false;
    int selection_before_down_ = 0;
    Ending ending_ = Ending::kNone;
};

}  // namespace zelk
