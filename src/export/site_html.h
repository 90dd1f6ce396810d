#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/screen_lines.h"

namespace zelk {

// A link under the screen of a page.
struct NavigationLink {
    std::string text;  // UTF-8
    std::string href;  // a file of the site, relative
    std::string rel;   // "prev", "next" or empty
};

// One page of the site: a screen of text in the viewer's grid, then the links to other pages.
struct SitePage {
    enum class Height {
        kScreen,  // exactly the 640 by 480 screen, as the viewer shows it
        kGrows,   // at least the screen, longer when the lines need it (the contents)
    };

    std::string title;  // UTF-8
    ScreenLines screen;
    Height height = Height::kScreen;
    std::vector<NavigationLink> navigation;
    std::string note;  // UTF-8, under the links; may be empty
    // The page's number in its article; 0 for a page of no article (the contents). A page of an
    // article says "page N" until completedPage adds "of M" and the link to the next article,
    // which are known only once the article has ended.
    int page = 0;
};

// The site's one style sheet, with the web font inside it: a page opened from a disk may load
// a style sheet beside it but, in some browsers, no font file.
std::string siteStyleSheet();

// The file name of the style sheet, beside the pages.
inline constexpr std::string_view kStyleSheetFile = "zelk.css";

// The page as an HTML document. The screen is real text, in cells of 8 by 16 pixels at 80 to
// the row: a long line wraps at the 80th column exactly as on the viewer's screen, so a
// search or a screen reader meets it whole.
std::string pageHtml(const SitePage& page);

// A page of an article made by pageHtml, with the number of the article's pages and, when
// there is one, the link to the next article.
std::string completedPage(std::string_view html, int pages,
                          const std::optional<NavigationLink>& next_article);

}  // namespace zelk
