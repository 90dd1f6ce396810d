#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
    // What the search index takes of the page: its words, its title in the results, and the
    // filters (name, value) it is found under. Nothing for a page that is no result of its own.
    struct SearchEntry {
        std::string title;  // UTF-8
        std::string text;   // UTF-8 (cp437ToSearchText)
        std::vector<std::pair<std::string, std::string>> filters;
    };
    std::optional<SearchEntry> search;
    // The page carries the search box; the site's top folder as seen from the page ("", "../").
    std::optional<std::string> search_box_root;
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

// How long the search box waits after a key before it searches: just long enough to let a word
// typed quickly go in one search.
inline constexpr int kSearchDelayMs = 50;

// What the head of a page with the search box loads: Pagefind's own script and style sheet.
std::string searchBoxHead(std::string_view site_root);
// The search box, made by Pagefind's script once the page is read.
std::string searchBoxHtml(std::string_view site_root);

// The page as an HTML document. The screen is real text, in cells of 8 by 16 pixels at 80 to
// the row: a long line wraps at the 80th column exactly as on the viewer's screen, so a
// search or a screen reader meets it whole.
std::string pageHtml(const SitePage& page);
// The start of every page of the site up to its style sheet's link, inside <head>: the
// document's language, its character set, a viewport for phones and the title.
std::string pageHead(std::string_view title);

// A page of an article made by pageHtml, with the number of the article's pages and, when
// there is one, the link to the next article.
std::string completedPage(std::string_view html, int pages,
                          const std::optional<NavigationLink>& next_article);

}  // namespace zelk
