#include "export/site_export.h"

#include <stdexcept>

#include "core/console/console.h"
#include "core/display/colour.h"
#include "core/errors/fatal_error.h"
#include "core/files/magazine_folder.h"
#include "core/files/text_file.h"
#include "export/png_encoder.h"
#include "export/utf8_text.h"
#include "export/viewer_tour.h"
#include "export/watched_files.h"

namespace zelk {

namespace {

// The magazine's name, as its title screen shows it, heads the contents in the title's colour
// and column.
constexpr std::string_view kHeading = "ZELK MAGAZINE VIEW";
constexpr int kHeadingColumn = 30;
constexpr int kHeadingColour = colour::kLightRed;
constexpr int kEntryColour = colour::kYellow;
// The error stop writes its report in light grey, after one line end.
constexpr int kReportColour = colour::kLightGrey;
constexpr std::size_t kEntryColumns = grid::kColumns;
constexpr std::string_view kSoftware = "zelkview";
// The text file of an article goes out in pieces of about this size.
constexpr std::size_t kTextPieceBytes = 64 * 1024;

std::string trimmedEntry(std::string_view entry) {
    const auto end = entry.find_last_not_of(' ');
    return cp437ToUtf8(entry.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

// The colour the page's text is drawn in: that of its first lit pixel.
int inkOf(const Framebuffer& screen) {
    for (const std::uint8_t pixel : screen.pixels()) {
        if (pixel != colour::kBlack) return pixel;
    }
    return colour::kBrightWhite;
}

std::string linesText(const ScreenLines& screen) {
    std::string text;
    for (const ScreenLines::Line& line : screen.lines()) text += cp437ToUtf8(line.bytes) + "\n";
    return text;
}

}  // namespace

std::string SiteExport::pageFile(int article, int page) {
    return "article-" + std::to_string(article) + "-page-" + std::to_string(page) + ".html";
}

std::string SiteExport::pictureFile(int article, int page) {
    return "article-" + std::to_string(article) + "-page-" + std::to_string(page) + ".png";
}

std::string SiteExport::textFile(int article) {
    return "article-" + std::to_string(article) + ".txt";
}

ExportSummary SiteExport::run() {
    // The prompt's own check, made before the folder is touched: without a catalogue there
    // is nothing to export.
    if (!MagazineFolder::holdsCatalogue(files_, folder_)) {
        summary_.catalogue_found = false;
        return summary_;
    }
    if (const std::string refused = stamp_.begin(); !refused.empty()) {
        throw std::runtime_error(refused);
    }
    write(kStyleSheetFile, siteStyleSheet());
    if (tourMagazine(files_, folder_, *this) == TourEnd::kNoCatalogue) {
        summary_.catalogue_found = false;
        return summary_;
    }
    if (held_) writeHeldPage(false);
    for (const Article& article : articles_) {
        if (!article.name.empty()) writeText(article);
    }
    writeIndex();
    summary_.articles = static_cast<int>(articles_.size());
    return summary_;
}

void SiteExport::articleOpened(int article, std::string_view entry, std::string_view name) {
    articles_.push_back({article, std::string(entry), std::string(name)});
    pages_in_article_ = 0;
}

void SiteExport::pageShown(int article, int page, const Framebuffer& screen,
                           std::span<const std::string> lines) {
    ScreenLines shown;
    const int ink = inkOf(screen);
    for (const std::string& line : lines) shown.add(ink, line);
    // The page's text must make exactly the screen the viewer shows, or the web page would
    // not be that screen.
    if (!(shown.draw() == screen)) {
        throw std::logic_error("article " + std::to_string(article) + ", page " +
                               std::to_string(page) + ": the screen is not the page's lines");
    }
    if (held_) writeHeldPage(true);
    held_ = HeldPage{article, page, std::move(shown), screen};
    pages_in_article_ = page;
}

void SiteExport::articleClosed(int) {
    if (held_) writeHeldPage(false);
}

void SiteExport::stopped(const Stop& stop) {
    std::string where = "the contents";
    if (stop.article != 0) where = "article " + std::to_string(stop.article);
    if (stop.chosen) where += " (" + trimmedEntry(stop.entry) + ")";
    summary_.failures.push_back(where + ": " + stop.report);
    if (!stop.chosen) {
        contents_report_ = stop.report;
        return;
    }
    const bool opened = !articles_.empty() && articles_.back().number == stop.article;
    if (!opened) {
        articles_.push_back({stop.article, stop.entry, {}});
        pages_in_article_ = 0;
    }
    if (held_) writeHeldPage(true);
    writeErrorPage(stop.article, pages_in_article_ + 1, stop.report, opened);
}

void SiteExport::write(std::string_view file, std::string_view bytes) {
    std::string failed = stamp_.note(file);
    if (failed.empty()) failed = out_.writeFile(file, bytes);
    if (!failed.empty()) throw std::runtime_error(failed);
}

std::string SiteExport::articleTitle(int article) const {
    for (const Article& known : articles_) {
        if (known.number != article) continue;
        const std::string entry = trimmedEntry(known.entry);
        if (!entry.empty()) return entry;
    }
    return "Article " + std::to_string(article);
}

std::vector<NavigationLink> SiteExport::pageLinks(int article, int page, bool next_follows,
                                                  bool has_text) const {
    std::vector<NavigationLink> links{{"Contents", std::string(kIndexFile), ""}};
    if (page > 1) links.push_back({"Previous page", pageFile(article, page - 1), "prev"});
    if (next_follows) links.push_back({"Next page", pageFile(article, page + 1), "next"});
    if (has_text) links.push_back({"Text", textFile(article), ""});
    return links;
}

void SiteExport::writeHeldPage(bool next_follows) {
    const HeldPage& held = *held_;
    SitePage page;
    page.title = articleTitle(held.article) + " - page " + std::to_string(held.page);
    page.screen = held.screen;
    page.navigation = pageLinks(held.article, held.page, next_follows, true);
    page.navigation.push_back({"Picture", pictureFile(held.article, held.page), ""});
    write(pageFile(held.article, held.page), pageHtml(page));

    const std::string picture = encodePng(held.picture, {{"Title", page.title},
                                                         {"Description", linesText(held.screen)},
                                                         {"Software", std::string(kSoftware)}});
    if (picture.empty()) throw std::logic_error("no picture of " + page.title);
    write(pictureFile(held.article, held.page), picture);
    ++summary_.pages;
    held_.reset();
}

void SiteExport::writeErrorPage(int article, int page, std::string_view report, bool opened) {
    SitePage error_page;
    error_page.title = articleTitle(article) + " - " + std::string(report);
    error_page.screen.add(kReportColour, "");
    error_page.screen.add(kReportColour, report);
    error_page.navigation = pageLinks(article, page, false, opened);
    error_page.note = opened ? "The viewer stops with this report when it reads this page."
                             : "The viewer stops with this report when it opens this article.";
    write(pageFile(article, page), pageHtml(error_page));
    ++summary_.pages;
}

// The article's lines as the viewer reads them, in UTF-8, each ended by a line feed. A read
// that fails ends the text where the pager's pages end.
void SiteExport::writeText(const Article& article) {
    const std::string file = textFile(article.number);
    write(file, "");
    WatchedFiles files(files_, folder_);
    TextFile text(files);
    std::string piece;
    try {
        text.open(article.name);
        while (!text.atEnd()) {
            piece += cp437ToUtf8(text.readLine());
            piece += '\n';
            if (piece.size() < kTextPieceBytes) continue;
            if (std::string failed = out_.appendFile(file, piece); !failed.empty())
                throw std::runtime_error(failed);
            piece.clear();
        }
    } catch (const FatalError&) {
        // The article's pages end with the same stop, on its error page.
    }
    if (std::string failed = out_.appendFile(file, piece); !failed.empty())
        throw std::runtime_error(failed);
}

void SiteExport::writeIndex() {
    SitePage index;
    index.title = std::string(kHeading) + ": contents";
    index.height = SitePage::Height::kGrows;
    index.screen.add(
        kHeadingColour,
        std::string(static_cast<std::size_t>(kHeadingColumn - 1), ' ') + std::string(kHeading));
    index.screen.add(kHeadingColour, "");
    for (const Article& article : articles_) {
        // The contents show an entry on one row, cut at the last column. A blank entry would
        // make a link that cannot be seen or read out, so it is named by its number.
        std::string shown = article.entry.substr(0, kEntryColumns);
        if (trimmedEntry(shown).empty()) shown = "[entry " + std::to_string(article.number) + "]";
        index.screen.add(kEntryColour, shown, pageFile(article.number, 1));
    }
    if (!contents_report_.empty()) {
        index.screen.add(kReportColour, "");
        index.screen.add(kReportColour, contents_report_);
        index.note = articles_.empty()
                         ? "The viewer stops with this report before it shows the contents."
                         : "The viewer stops with this report on the way to the next entry.";
    } else if (articles_.empty()) {
        index.note = "The catalogue lists no article.";
    }
    write(kIndexFile, pageHtml(index));
}

}  // namespace zelk
