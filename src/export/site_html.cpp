#include "export/site_html.h"

#include <cstdint>
#include <cstdio>

#include "core/console/console.h"
#include "core/display/colour.h"
#include "export/export_stamp.h"
#include "export/utf8_text.h"
#include "export/web_font.h"

namespace zelk {

namespace {

// Where a page of an article is completed once the article has ended; a page not completed
// reads as it stands.
constexpr std::string_view kPagesMark = "<!--of pages-->";
constexpr std::string_view kNextArticleMark = "<!--next article-->";

// The screen and the links keep their place at the top of the window and their column in the
// middle of it, however wide; 640 pixels wide, the screen fills it from the left edge. A cell
// is 8 by 16 pixels: --cell is its height, the font's size, twice its width.
constexpr std::string_view kStyleRules = R"(:root {
  --cell: 16px;
}
html, body {
  margin: 0;
  padding: 0;
  background: #000000;
  color: #AAAAAA;
}
body {
  display: flex;
  flex-direction: column;
  align-items: center;
}
body, pre, nav, p, h1 {
  font-family: "ZELK 437", monospace;
  font-size: var(--cell);
  line-height: var(--cell);
  font-kerning: none;
  font-variant-ligatures: none;
  font-synthesis: none;
  -webkit-text-size-adjust: none;
  text-size-adjust: none;
}
/* 80 cells of 8 by 16 pixels to the row: every character may end a row, a blank included,
   and nothing hangs past the 80th column. */
pre.screen {
  margin: 0;
  padding: 0;
  width: calc(var(--cell) * 40);
  height: calc(var(--cell) * 30);
  overflow: hidden;
  white-space: break-spaces;
  line-break: anywhere;
  word-break: break-all;
  overflow-wrap: anywhere;
}
pre.screen.grows {
  height: auto;
  min-height: calc(var(--cell) * 30);
  overflow: visible;
}
pre.screen a {
  text-decoration: none;
}
pre.screen a:hover, pre.screen a:focus {
  color: #FFFFFF;
}
nav, p.note, div.search {
  width: 640px;
  margin: 16px 0 0 0;
}
nav a, nav span {
  margin-right: 16px;
  white-space: nowrap;
}
nav a {
  color: #55FFFF;
}
div.search {
  --pagefind-ui-font: "ZELK 437", monospace;
  --pagefind-ui-text: #AAAAAA;
  --pagefind-ui-background: #000000;
  --pagefind-ui-border: #555555;
  --pagefind-ui-primary: #55FFFF;
  --pagefind-ui-tag: #000000;
  --pagefind-ui-border-radius: 0;
}
div.search a {
  color: #55FFFF;
}
h1 {
  margin: 16px 0 0 0;
  font-weight: normal;
}
/* The shelf: the issues' contents screens, as many to the row as the window has room for. */
ul.shelf {
  list-style: none;
  box-sizing: border-box;
  width: 100%;
  max-width: 1344px;
  margin: 16px 0;
  padding: 0 16px;
  display: grid;
  grid-template-columns: repeat(auto-fill, minmax(min(320px, 100%), 1fr));
  gap: 16px;
}
ul.shelf img {
  display: block;
  width: 100%;
  height: auto;
  image-rendering: pixelated;
}
ul.shelf a.issue {
  display: inline-block;
  min-height: 44px;
  line-height: 44px;
  margin-right: 16px;
  color: #55FFFF;
}
/* A phone: the 80 columns fill its width, scaled down in the same font, and every link is tall
   enough for a finger. A pixel less than the width keeps the rounding of 80 glyphs from
   pushing the last one onto the next row or the page past the screen's edge. */
@media (max-width: 639px) {
  :root {
    --cell: calc((100vw - 2px) / 40);
  }
  pre.screen {
    width: calc(var(--cell) * 40 + 1px);
  }
  pre.screen a {
    display: inline-block;
    min-height: 44px;
    line-height: 44px;
  }
  ul.shelf {
    padding: 0 8px;
  }
  nav, p.note, div.search {
    box-sizing: border-box;
    width: 100%;
    padding: 0 8px;
    font-size: 16px;
    line-height: 16px;
  }
  nav a, div.search a {
    display: inline-block;
    min-height: 44px;
    line-height: 44px;
  }
  div.search button, div.search input {
    min-height: 44px;
  }
}
)";

// The mask keeps the number inside the palette, so each class named on a page has a rule: with 16
// colours, 17 becomes c1. It works as a remainder only while kCount is a power of two.
std::string colourClass(int colour) {
    return "c" + std::to_string(colour & (colour::kCount - 1));
}

std::string colourRules() {
    std::string rules;
    for (int colour = 0; colour < colour::kCount; ++colour) {
        char rgb[8];
        // Six digits and the terminator fit in the buffer. The zero padding matters: 0x0000AA has
        // to come out as 0000AA, since a bare AA is no CSS colour.
        std::snprintf(rgb, sizeof rgb, "%06X",
                      static_cast<unsigned>(kVgaPaletteRgb[static_cast<std::size_t>(colour)]));
        rules += "." + colourClass(colour) + " { color: #" + rgb + "; }\n";
    }
    return rules;
}

std::string screenHtml(const SitePage& page) {
    std::string html = page.height == SitePage::Height::kGrows ? "<pre class=\"screen grows\">"
                                                               : "<pre class=\"screen\">";
    // A line end right after the tag is dropped by every HTML reader: this one stands for
    // nothing, so the first line of the screen keeps its own, even when it is empty.
    html += "\n";
    // Row arithmetic uses line.bytes, one byte to a cell, and not the HTML text, whose length can
    // differ. So 160 bytes get two line ends and 79 get one; an empty line also gets just one,
    // though 0 divides evenly, which agrees with ScreenLines::rowsTaken.
    for (const ScreenLines::Line& line : page.screen.lines()) {
        if (!line.bytes.empty()) {
            const std::string text = cp437ToHtml(line.bytes);
            const std::string colour = colourClass(line.colour);
            if (line.link.empty()) {
                html += "<span class=\"" + colour + "\">" + text + "</span>";
            } else {
                html += "<a class=\"" + colour + "\" href=\"" + escapeHtml(line.link) + "\">" +
                        text + "</a>";
            }
        }
        html += "\n";
        // A line that fills whole rows has moved the cursor to the next row already, which its
        // line end then leaves blank; on the page that row needs a line end of its own.
        if (!line.bytes.empty() &&
            line.bytes.size() % static_cast<std::size_t>(grid::kColumns) == 0)
            html += "\n";
    }
    html += "</pre>\n";
    return html;
}

// The page's words for the search index, apart from the screen: the screen keeps its frames and
// pictures, and a word at the edge of a row is one word here. Hidden, so that a screen reader
// reads the screen once.
std::string searchEntryHtml(const SitePage::SearchEntry& entry) {
    std::string html =
        "<div hidden>\n<div data-pagefind-body>" + escapeHtml(entry.text) + "</div>\n";
    html += "<span data-pagefind-meta=\"title\">" + escapeHtml(entry.title) + "</span>\n";
    for (const auto& [filter, value] : entry.filters) {
        html += "<span data-pagefind-filter=\"" + escapeHtml(filter) + "\">" + escapeHtml(value) +
                "</span>\n";
    }
    return html + "</div>\n";
}

std::string searchBundle() {
    return std::string(ExportStamp::kSearchFolder) + "/";
}

}  // namespace

std::string searchBoxHead(std::string_view site_root) {
    const std::string bundle = escapeHtml(site_root) + searchBundle();
    return "<link rel=\"stylesheet\" href=\"" + bundle + "pagefind-ui.css\">\n<script src=\"" +
           bundle + "pagefind-ui.js\"></script>\n";
}

// Pagefind's own box, where its script came: without the index (a search that failed, a page
// opened from the disk) the page is the same but for the box. Results come as the reader types.
std::string searchBoxHtml(std::string_view site_root) {
    std::string root;
    for (const char byte : site_root) {
        // A folder of the site's own: "" or "../" only, so nothing of it needs quoting.
        if (byte == '.' || byte == '/') root += byte;
    }
    return "<div id=\"search\" class=\"search\" role=\"search\"></div>\n"
           "<script>\n"
           "addEventListener(\"DOMContentLoaded\", () => {\n"
           "  if (typeof PagefindUI !== \"function\") return;\n"
           "  const bundle = new URL(\"" +
           root + searchBundle() +
           "\", location.href).pathname;\n"
           "  new PagefindUI({ element: \"#search\", bundlePath: bundle, showImages: false,\n"
           "                   showSubResults: false, debounceTimeoutMs: " +
           std::to_string(kSearchDelayMs) +
           " });\n"
           "});\n"
           "</script>\n";
}

namespace {

std::string linkHtml(const NavigationLink& link) {
    std::string html = "<a href=\"" + escapeHtml(link.href) + "\"";
    if (!link.rel.empty()) html += " rel=\"" + link.rel + "\"";
    return html + ">" + escapeHtml(link.text) + "</a>";
}

void replaceOnce(std::string& html, std::string_view mark, std::string_view with) {
    if (const auto at = html.find(mark); at != std::string::npos) {
        html.replace(at, mark.size(), with);
    }
}

}  // namespace

std::string siteStyleSheet() {
    std::string css =
        "/* ZELK 437: the IBM PC's VGA 8x16 glyphs as libansilove carries them, by Stefan Vogt,\n"
        "   Brian Cassidy and Frederic Cambus, under the BSD 2-Clause licence, whose text the\n"
        "   font carries. */\n"
        "@font-face {\n"
        "  font-family: \"ZELK 437\";\n"
        "  src: url(\"data:font/woff2;base64,";
    css += webFontWoff2Base64();
    css +=
        "\") format(\"woff2\");\n"
        "  font-display: block;\n"
        "}\n";
    css += kStyleRules;
    css += colourRules();
    return css;
}

std::string pageHead(std::string_view title) {
    return "<!DOCTYPE html>\n"
           "<html lang=\"en\">\n"
           "<head>\n"
           "<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>" +
           escapeHtml(title) +
           "</title>\n"
           "<link rel=\"stylesheet\" href=\"" +
           std::string(kStyleSheetFile) + "\">\n";
}

std::string pageHtml(const SitePage& page) {
    std::string html = pageHead(page.title);
    if (page.search_box_root) html += searchBoxHead(*page.search_box_root);
    for (const NavigationLink& link : page.navigation) {
        if (!link.rel.empty())
            html += "<link rel=\"" + link.rel + "\" href=\"" + escapeHtml(link.href) + "\">\n";
    }
    html += "</head>\n<body>\n";
    html += screenHtml(page);
    if (!page.navigation.empty() || page.page != 0) {
        html += "<nav>";
        if (page.page != 0) {
            html += "<span class=\"position\">page " + std::to_string(page.page) +
                    std::string(kPagesMark) + "</span> ";
        }
        for (const NavigationLink& link : page.navigation) {
            if (&link != &page.navigation.front()) html += " ";
            html += linkHtml(link);
        }
        if (page.page != 0) html += kNextArticleMark;
        html += "</nav>\n";
    }
    if (!page.note.empty()) html += "<p class=\"note\">" + escapeHtml(page.note) + "</p>\n";
    if (page.search_box_root) html += searchBoxHtml(*page.search_box_root);
    if (page.search) html += searchEntryHtml(*page.search);
    html += "</body>\n</html>\n";
    return html;
}

std::string completedPage(std::string_view html, int pages,
                          const std::optional<NavigationLink>& next_article) {
    std::string completed(html);
    replaceOnce(completed, kPagesMark, " of " + std::to_string(pages));
    replaceOnce(completed, kNextArticleMark, next_article ? " " + linkHtml(*next_article) : "");
    return completed;
}

}  // namespace zelk
