#include "export/site_export.h"

#include <algorithm>
#include <stdexcept>

#include "contents/contents_menu.h"
#include "core/console/console.h"
#include "core/display/colour.h"
#include "core/errors/fatal_error.h"
#include "core/files/magazine_files.h"
#include "core/files/magazine_folder.h"
#include "core/files/text_file.h"
#include "export/png_encoder.h"
#include "export/search_index.h"
#include "export/utf8_text.h"
#include "export/viewer_tour.h"
#include "export/watched_files.h"
#include "screens/title_animation.h"
#include "viewer/viewer.h"

namespace zelk {

namespace {

// The magazine's name, as its title screen shows it, heads the contents in the title's colour
// and column; the entries are in the menu's colour, the reports in the error stop's.
constexpr std::string_view kHeading = TitleAnimation::kTitleText;
constexpr int kHeadingColumn = TitleAnimation::kTitleColumn;
constexpr int kHeadingColour = TitleAnimation::kTitleColour;
constexpr int kEntryColour = ContentsMenu::kEntryColour;
constexpr int kReportColour = Viewer::kReportColour;
constexpr std::size_t kEntryColumns = grid::kColumns;
constexpr std::string_view kSoftware = "zelkview";
// The text file of an article goes out in pieces of about this size.
constexpr std::size_t kTextPieceBytes = 64 * 1024;
constexpr char kPathSeparator = '/';
// A page of the site is a few kilobytes; one read back is never near this.
constexpr std::size_t kLongestPageBytes = 1 << 20;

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

// A size as a person gives it: in the largest unit that divides it.
std::string sizeText(std::uint64_t bytes) {
    constexpr std::pair<unsigned, std::string_view> kUnits[] = {
        {30, "GiB"}, {20, "MiB"}, {10, "KiB"}};
    for (const auto& [shift, unit] : kUnits) {
        const std::uint64_t size = std::uint64_t{1} << shift;
        if (bytes >= size && bytes % size == 0) {
            return std::to_string(bytes >> shift) + " " + std::string(unit);
        }
    }
    return std::to_string(bytes) + " bytes";
}

// A report page: a line end, then the lines in the report's colour, as the error stop leaves
// the screen.
ScreenLines reportScreen(std::initializer_list<std::string_view> lines) {
    ScreenLines screen;
    screen.add(kReportColour, "");
    for (const std::string_view line : lines) screen.add(kReportColour, line);
    return screen;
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
    magazine_location_ = magazineLocation();
    if (const std::string refused = stamp_.begin(); !refused.empty()) throw ExportRefused(refused);
    write(kStyleSheetFile, siteStyleSheet());
    if (tourMagazine(files_, folder_, *this) == TourEnd::kNoCatalogue) {
        summary_.catalogue_found = false;
        return summary_;
    }
    finishArticle();
    if (!articles_.empty()) completePages(articles_.back(), nullptr);
    writeIndex();
    if (options_.search_index) summary_.search_refused = SearchIndex::prepare(out_, stamp_);
    if (const std::string failed = stamp_.finish(); !failed.empty()) {
        throw std::runtime_error(failed);
    }
    summary_.articles = static_cast<int>(articles_.size());
    summary_.bytes_written = bytes_written_;
    return summary_;
}

// The folder that holds the catalogue, as the place where the catalogue really lies says.
std::string SiteExport::magazineLocation() {
    FileHandle handle = 0;
    if (files_.openForReading(folder_ + std::string(kCatalogueFileName), handle) != 0) return {};
    const std::string catalogue = files_.locationOf(handle);
    static_cast<void>(files_.close(handle));
    const std::size_t last = catalogue.rfind(kPathSeparator);
    return last == std::string::npos ? std::string() : catalogue.substr(0, last);
}

// A host that cannot tell where a file lies leaves it inside.
bool SiteExport::liesOutside(std::string_view location) const {
    if (location.empty()) return false;
    return !location.starts_with(magazine_location_ + kPathSeparator);
}

const SiteExport::Article* SiteExport::exportedAt(std::string_view location) const {
    if (location.empty()) return nullptr;
    for (const Article& article : articles_) {
        if (!article.outside && article.pages_of == article.number && article.location == location)
            return &article;
    }
    return nullptr;
}

// The viewer shows its contents anew each time it starts again after an article that stopped
// it; the first screen is the one a reader sees.
void SiteExport::contentsShown(int entries, const Framebuffer& screen) {
    entries_ = entries;
    if (!contents_screen_) contents_screen_ = screen;
}

TourObserver::Next SiteExport::articleOpened(const OpenedArticle& opened) {
    if (summary_.size_limit_reached) return Next::kEnd;
    Article article{.number = opened.article,
                    .entry = std::string(opened.entry),
                    .name = std::string(opened.name),
                    .location = std::string(opened.location),
                    .pages_of = opened.article};
    if (liesOutside(opened.location)) {
        article.outside = true;
        addArticle(article);
        summary_.left_out.push_back("article " + std::to_string(article.number) + " (" +
                                    trimmedEntry(article.entry) +
                                    "): not exported, its file lies outside the magazine");
        writeOutsidePage(article);
        return Next::kNextArticle;
    }
    if (const Article* earlier = exportedAt(opened.location)) {
        article.pages_of = earlier->number;
        addArticle(article);
        return Next::kNextArticle;
    }
    addArticle(article);
    paging_ = articles_.size() - 1;
    pages_in_article_ = 0;
    return Next::kPageThrough;
}

bool SiteExport::pageShown(int article, int page, const Framebuffer& screen,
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
    if (!limit_page_.empty()) return false;
    held_ = HeldPage{article, page, std::move(shown), screen};
    pages_in_article_ = page;
    showProgress();
    return true;
}

void SiteExport::articleClosed(int) {
    finishArticle();
}

// The last page of the article being paged through, then its text.
void SiteExport::finishArticle() {
    if (held_) writeHeldPage(false);
    if (!paging_) return;
    const Article& article = articles_[*paging_];
    paging_.reset();
    if (!limit_page_.empty() || summary_.size_limit_reached) {
        writeTextLeftOut(article);
    } else {
        writeText(article);
    }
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
    const bool opened = paging_ && articles_[*paging_].number == stop.article;
    if (!opened) {
        addArticle({.number = stop.article,
                    .entry = stop.entry,
                    .name = {},
                    .location = {},
                    .pages_of = stop.article});
        pages_in_article_ = 0;
    }
    if (held_) writeHeldPage(true);
    if (limit_page_.empty())
        writeErrorPage(stop.article, pages_in_article_ + 1, stop.report, opened);
    finishArticle();
}

void SiteExport::write(std::string_view file, std::string_view bytes) {
    if (const std::string failed = stamp_.writeWhole(file, bytes); !failed.empty())
        throw std::runtime_error(failed);
    bytes_written_ += bytes.size();
}

// A page of an article waits under its temporary name until the article has ended and the
// page can say how many there are and where the next article begins (completePages).
void SiteExport::writePage(int article, int page, std::string_view html) {
    const std::string file = pageFile(article, page);
    std::string failed = stamp_.note(file);
    if (failed.empty()) failed = out_.writeFile(ExportStamp::temporaryName(file), html);
    if (!failed.empty()) throw std::runtime_error(failed);
    bytes_written_ += html.size();
    for (Article& known : articles_) {
        if (known.number == article) known.page_files = std::max(known.page_files, page);
    }
    ++summary_.pages;
}

// An article is known once its entry is reached; the one before it has then ended, and its
// pages learn their number and where the next article begins.
void SiteExport::addArticle(Article article) {
    if (!articles_.empty()) completePages(articles_.back(), &article);
    articles_.push_back(std::move(article));
    showProgress();
}

void SiteExport::completePages(const Article& article, const Article* next) {
    std::optional<NavigationLink> next_article;
    if (next != nullptr) next_article = {"Next article", pageFile(next->pages_of, 1), ""};
    for (int page = 1; page <= article.page_files; ++page) {
        const std::string file = pageFile(article.number, page);
        const std::string temporary = ExportStamp::temporaryName(file);
        const std::optional<std::string> html = out_.readFile(temporary, kLongestPageBytes);
        std::string failed = html ? std::string() : out_.name() + "/" + temporary + ": not found";
        if (failed.empty()) {
            failed =
                out_.writeFile(temporary, completedPage(*html, article.page_files, next_article));
        }
        if (failed.empty()) failed = out_.renameFile(temporary, file);
        if (!failed.empty()) throw std::runtime_error(failed);
    }
}

void SiteExport::showProgress() {
    if (progress_ == nullptr) return;
    const int article = articles_.empty() ? 1 : articles_.back().number;
    progress_->show(article, std::max(entries_, article), summary_.pages);
}

std::string SiteExport::articleTitle(int article) const {
    for (const Article& known : articles_) {
        if (known.number != article) continue;
        const std::string entry = trimmedEntry(known.entry);
        if (!entry.empty()) return entry;
    }
    return "Article " + std::to_string(article);
}

SitePage::SearchEntry SiteExport::searchEntry(int article, const ScreenLines& screen) const {
    SitePage::SearchEntry entry;
    entry.title = articleTitle(article);
    for (const ScreenLines::Line& line : screen.lines()) {
        entry.text += cp437ToSearchText(line.bytes) + "\n";
    }
    if (!options_.issue.empty()) entry.filters.emplace_back("issue", options_.issue);
    entry.filters.emplace_back("article", entry.title);
    return entry;
}

std::vector<NavigationLink> SiteExport::pageLinks(int article, int page, bool next_follows,
                                                  bool has_text) const {
    std::vector<NavigationLink> links;
    if (options_.on_shelf) links.push_back({"Shelf", std::string(kShelfLink), ""});
    links.push_back({"Contents", std::string(kIndexFile), ""});
    if (page > 1) links.push_back({"Previous page", pageFile(article, page - 1), "prev"});
    if (next_follows) links.push_back({"Next page", pageFile(article, page + 1), "next"});
    if (has_text) links.push_back({"Text", textFile(article), ""});
    return links;
}

// A page that would take the site past its most bytes is not written: the page that says so
// takes its place, and the tour ends. The page is held until it is written, so that memory
// running out on the way (the viewer's error stop 14, where the page comes from) loses none.
void SiteExport::writeHeldPage(bool next_follows) {
    const HeldPage& held = *held_;
    SitePage page;
    page.title = articleTitle(held.article) + " - page " + std::to_string(held.page);
    page.screen = held.screen;
    page.page = held.page;
    page.navigation = pageLinks(held.article, held.page, next_follows, true);
    page.navigation.push_back({"Picture", pictureFile(held.article, held.page), ""});
    page.search = searchEntry(held.article, held.screen);
    const std::string html = pageHtml(page);
    const std::string picture = encodePng(held.picture, {{"Title", page.title},
                                                         {"Description", linesText(held.screen)},
                                                         {"Software", std::string(kSoftware)}});
    if (picture.empty()) throw std::logic_error("no picture of " + page.title);
    if (!fits(html.size() + picture.size())) {
        const int article = held.article;
        const int page_number = held.page;
        held_.reset();
        writeLimitPage(article, page_number);
        return;
    }
    write(pictureFile(held.article, held.page), picture);
    writePage(held.article, held.page, html);
    held_.reset();
}

void SiteExport::writeErrorPage(int article, int page, std::string_view report, bool opened) {
    SitePage error_page;
    error_page.title = articleTitle(article) + " - " + std::string(report);
    error_page.screen = reportScreen({report});
    error_page.page = page;
    error_page.navigation = pageLinks(article, page, false, opened);
    error_page.note = opened ? "The viewer stops with this report when it reads this page."
                             : "The viewer stops with this report when it opens this article.";
    error_page.search = searchEntry(article, error_page.screen);
    writePage(article, page, pageHtml(error_page));
}

void SiteExport::writeOutsidePage(const Article& article) {
    SitePage page;
    page.title = articleTitle(article.number) + " - not exported";
    page.screen = reportScreen({"Not exported: the file of this entry lies outside the magazine."});
    page.page = 1;
    page.navigation = pageLinks(article.number, 1, false, false);
    page.note =
        "The viewer shows the file this entry names, but it lies outside the magazine's folder, "
        "and a site for publishing carries only the magazine's own files.";
    page.search = searchEntry(article.number, page.screen);
    writePage(article.number, 1, pageHtml(page));
}

void SiteExport::writeLimitPage(int article, int page) {
    SitePage limit;
    limit.title = articleTitle(article) + " - the export stopped here";
    const std::string most = sizeText(most_bytes_);
    limit.screen =
        reportScreen({"The export stopped here: the site reached its size limit, " + most + "."});
    limit.page = page;
    limit.navigation = pageLinks(article, page, false, false);
    limit.note =
        "The rest of the magazine is not in this site. An export with a larger "
        "--max-size than " +
        most + " writes it.";
    limit_page_ = pageFile(article, page);
    writePage(article, page, pageHtml(limit));
    summary_.size_limit_reached = true;
}

// The article's lines as the viewer reads them, in UTF-8, each ended by a line feed. A read
// that fails ends the text where the pager's pages end. A text that would take the site past
// its most bytes is left out, and the export stops.
void SiteExport::writeText(const Article& article) {
    const std::string file = textFile(article.number);
    const std::string temporary = ExportStamp::temporaryName(file);
    const auto check = [this, &temporary](const std::string& failed) {
        if (failed.empty()) return;
        static_cast<void>(out_.removeFile(temporary));
        throw std::runtime_error(failed);
    };
    check(stamp_.note(file));
    check(out_.writeFile(temporary, ""));
    std::uint64_t text_bytes = 0;
    const auto append = [&](std::string& piece) {
        if (!fits(text_bytes + piece.size())) return false;
        check(out_.appendFile(temporary, piece));
        text_bytes += piece.size();
        piece.clear();
        return true;
    };
    WatchedFiles files(files_, folder_);
    TextFile text(files);
    std::string piece;
    bool whole = true;
    try {
        text.open(article.name);
        while (whole && !text.atEnd()) {
            piece += cp437ToUtf8(text.readLine());
            piece += '\n';
            if (piece.size() >= kTextPieceBytes) whole = append(piece);
        }
    } catch (const FatalError&) {
        // The article's pages end with the same stop, on its error page.
    }
    if (whole) whole = append(piece);
    if (!whole) {
        static_cast<void>(out_.removeFile(temporary));
        summary_.size_limit_reached = true;
        writeTextLeftOut(article);
        return;
    }
    check(out_.renameFile(temporary, file));
    bytes_written_ += text_bytes;
}

// In place of a text the site had no room for, so that the pages' links still lead to a file.
void SiteExport::writeTextLeftOut(const Article& article) {
    write(textFile(article.number),
          "The text of this article is not in the site: the export stopped at its size limit, " +
              sizeText(most_bytes_) + ".\n");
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
        index.screen.add(kEntryColour, shown, pageFile(article.pages_of, 1));
    }
    if (!contents_report_.empty()) {
        index.screen.add(kReportColour, "");
        index.screen.add(kReportColour, contents_report_);
        index.note = articles_.empty()
                         ? "The viewer stops with this report before it shows the contents."
                         : "The viewer stops with this report on the way to the next entry.";
    } else if (summary_.size_limit_reached) {
        index.note = "The export stopped at its size limit, " + sizeText(most_bytes_) +
                     ": the contents end with the last entry it reached.";
        if (!limit_page_.empty()) index.navigation.push_back({"Where it stopped", limit_page_, ""});
    } else if (articles_.empty()) {
        index.note = "The catalogue lists no article.";
    }
    if (options_.on_shelf) {
        index.navigation.insert(index.navigation.begin(), {"Shelf", std::string(kShelfLink), ""});
        writeContentsPicture(index.screen);
    }
    if (options_.search_box) index.search_box_root = options_.on_shelf ? "../" : "";
    write(kIndexFile, pageHtml(index));
}

// The screen the viewer showed; when it showed none (its catalogue stopped it), the report
// the contents page shows instead.
void SiteExport::writeContentsPicture(const ScreenLines& contents) {
    const Framebuffer picture = contents_screen_ ? *contents_screen_ : contents.draw();
    const std::string title = std::string(kHeading) + ": contents";
    const std::string png =
        encodePng(picture, {{"Title", title}, {"Software", std::string(kSoftware)}});
    if (png.empty()) throw std::logic_error("no picture of " + title);
    write(kContentsPictureFile, png);
}

}  // namespace zelk
