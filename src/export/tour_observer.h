#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/display/framebuffer.h"

namespace zelk {

// What a tour of the viewer meets, in order: for each article its opening, every page it
// shows and its closing, or the error stop that ended the viewer on the way.
class TourObserver {
  public:
    virtual ~TourObserver() = default;

    // The article of this entry was opened (article 1 is the first entry), under this name,
    // and its first page is on the screen.
    virtual void articleOpened(int article, std::string_view entry, std::string_view name) = 0;
    // The viewer shows a page and waits: the screen, and the lines of the page as the pager
    // wrote them.
    virtual void pageShown(int article, int page, const Framebuffer& screen,
                           std::span<const std::string> lines) = 0;
    // The reader paged past the last page and the viewer is back in the contents.
    virtual void articleClosed(int article) = 0;
    // The error stop that ended the viewer on the way.
    struct Stop {
        int article = 0;      // the article shown or sought; 0: before the contents showed
        bool chosen = false;  // Enter was pressed on its entry in the contents
        std::string entry;    // that entry, when chosen
        std::string report;   // the report line of the stop
    };
    virtual void stopped(const Stop& stop) = 0;
};

}  // namespace zelk
