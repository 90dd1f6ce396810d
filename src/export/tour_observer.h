#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/display/framebuffer.h"

namespace zelk {

// What a tour of the viewer meets, in order: for each article its opening, every page it
// shows and its closing, or the error stop that ended the viewer on the way. The observer
// says whether the tour goes on.
class TourObserver {
  public:
    virtual ~TourObserver() = default;

    struct OpenedArticle {
        int article = 0;            // article 1 is the first entry
        std::string_view entry;     // the catalogue's entry
        std::string_view name;      // the file the viewer opened, as it named it
        std::string_view location;  // where that file lies (FileSystem::locationOf)
    };
    enum class Next {
        kPageThrough,  // every page of the article
        kNextArticle,  // on to the next article without this one's pages
        kEnd,          // the tour ends here
    };
    // The contents are on the screen, listing this many entries, before a key is pressed.
    virtual void contentsShown(int entries, const Framebuffer& screen) = 0;
    // An article was opened and its first page is on the screen.
    virtual Next articleOpened(const OpenedArticle& opened) = 0;
    // The viewer shows a page and waits: the screen, and the lines of the page as the pager
    // wrote them. False ends the tour here.
    virtual bool pageShown(int article, int page, const Framebuffer& screen,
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
