#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/display/framebuffer.h"
#include "core/files/file_system.h"
#include "core/ports/output_folder.h"
#include "export/export_progress.h"
#include "export/export_stamp.h"
#include "export/site_html.h"
#include "export/tour_observer.h"

namespace zelk {

// The folder given is refused before anything is written into it.
class ExportRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What an export made.
struct ExportSummary {
    bool catalogue_found = true;  // false: the folder holds no catalogue, nothing was written
    int articles = 0;             // entries listed in the contents
    int pages = 0;                // pages written, report pages included
    // One line for each place where the viewer stops: the article and its report.
    std::vector<std::string> failures;
    // One line for each article left out, its file lying outside the magazine.
    std::vector<std::string> left_out;
    // The site reached the most bytes it may hold: it ends where the export stopped.
    bool size_limit_reached = false;
    std::uint64_t bytes_written = 0;  // the site's files, the mark not counted
    // Why the search index's folder could not be made; empty when it was, or was not asked for.
    std::string search_refused;
};

// Where a site stands and what it carries besides the magazine's pages.
struct SiteOptions {
    std::uint64_t most_bytes = 0;  // the site's files stop here
    ExportProgress* progress = nullptr;
    // The issue's name, under which the search finds its pages.
    std::string issue;
    // The site is an issue of a shelf, in a folder of its own beside the shelf's page: its
    // pages lead back to the shelf, and its contents screen is a picture for the shelf.
    bool on_shelf = false;
    // The contents page carries the search box.
    bool search_box = false;
    // The search index is made over this very folder (SearchIndex::prepare).
    bool search_index = false;
};

// The static site of a magazine (docs/export.md), its pages read back from the real viewer
// driven on the in-memory platform, so that the site shows exactly what the viewer shows. An
// article's file is known by where it really is, not by how its name is spelt, both to write
// it once for every entry that names it and to leave out files from outside the magazine.
class SiteExport : public TourObserver {
  public:
    SiteExport(FileSystem& files, std::string folder, OutputFolder& out, SiteOptions options)
        : files_(files),
          folder_(std::move(folder)),
          out_(out),
          stamp_(out),
          options_(std::move(options)),
          most_bytes_(options_.most_bytes),
          progress_(options_.progress) {}

    // Writes the site. Throws ExportRefused when the folder is refused, std::runtime_error when
    // it cannot be written; the failures of articles are only counted.
    ExportSummary run();

    void contentsShown(int entries, const Framebuffer& screen) override;
    Next articleOpened(const OpenedArticle& opened) override;
    bool pageShown(int article, int page, const Framebuffer& screen,
                   std::span<const std::string> lines) override;
    void articleClosed(int article) override;
    void stopped(const Stop& stop) override;

    static std::string pageFile(int article, int page);
    static std::string pictureFile(int article, int page);
    static std::string textFile(int article);
    static constexpr std::string_view kIndexFile = "index.html";
    // The contents screen as the viewer first shows it, for the shelf.
    static constexpr std::string_view kContentsPictureFile = "contents.png";
    // The shelf's page, from an issue's.
    static constexpr std::string_view kShelfLink = "../index.html";

  private:
    // A page shown and not yet written: it is written once the next one is known.
    struct HeldPage {
        int article = 0;
        int page = 0;
        ScreenLines screen;
        Framebuffer picture;
    };
    struct Article {
        int number = 0;
        std::string entry;
        std::string name;      // the file the viewer opened; empty when it opened none
        std::string location;  // where that file lies
        int pages_of = 0;      // the article whose pages the entry leads to: its own, or one
                               // that named the same file before
        bool outside = false;  // its file lies outside the magazine: not exported
        int page_files = 0;    // its pages written so far, report pages included
    };

    void write(std::string_view file, std::string_view bytes);
    void writePage(int article, int page, std::string_view html);
    void addArticle(Article article);
    void completePages(const Article& article, const Article* next);
    void showProgress();
    bool fits(std::uint64_t bytes) const { return bytes_written_ + bytes <= most_bytes_; }
    std::string magazineLocation();
    bool liesOutside(std::string_view location) const;
    const Article* exportedAt(std::string_view location) const;
    void finishArticle();
    void writeHeldPage(bool next_follows);
    void writeErrorPage(int article, int page, std::string_view report, bool opened);
    void writeOutsidePage(const Article& article);
    void writeLimitPage(int article, int page);
    void writeText(const Article& article);
    void writeTextLeftOut(const Article& article);
    void writeIndex();
    std::string articleTitle(int article) const;
    SitePage::SearchEntry searchEntry(int article, const ScreenLines& screen) const;
    void writeContentsPicture(const ScreenLines& contents);
    std::vector<NavigationLink> pageLinks(int article, int page, bool next_follows,
                                          bool has_text) const;

    FileSystem& files_;
    std::string folder_;
    OutputFolder& out_;
    ExportStamp stamp_;
    SiteOptions options_;
    std::uint64_t most_bytes_;
    ExportProgress* progress_;
    std::uint64_t bytes_written_ = 0;
    int entries_ = 0;  // as the contents list them
    ExportSummary summary_;
    std::vector<Article> articles_;
    std::optional<HeldPage> held_;
    int pages_in_article_ = 0;
    // The article being paged through, whose text is written when it closes.
    std::optional<std::size_t> paging_;
    // Where the magazine's catalogue lies: the magazine's folder.
    std::string magazine_location_;
    // The page that says the export stopped at the most bytes, when it stopped at a page.
    std::string limit_page_;
    // The stop that ended the tour before the contents or on the way to an article.
    std::string contents_report_;
    // The contents as the viewer first showed them.
    std::optional<Framebuffer> contents_screen_;
};

}  // namespace zelk
