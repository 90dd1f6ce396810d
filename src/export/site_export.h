#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/display/framebuffer.h"
#include "core/files/file_system.h"
#include "core/ports/output_folder.h"
#include "export/export_stamp.h"
#include "export/site_html.h"
#include "export/tour_observer.h"

namespace zelk {

// What an export made.
struct ExportSummary {
    bool catalogue_found = true;  // false: the folder holds no catalogue, nothing was written
    int articles = 0;             // articles listed in the contents
    int pages = 0;                // pages written, error pages included
    // One line for each place where the viewer stops: the article and its report.
    std::vector<std::string> failures;
};

// The static site of a magazine, written into a folder: index.html with the contents, for
// each article every page the viewer shows, as HTML and as a picture, and its text as UTF-8.
// The pages are read back from the real viewer, driven on the in-memory platform.
class SiteExport : public TourObserver {
  public:
    SiteExport(FileSystem& files, std::string folder, OutputFolder& out)
        : files_(files), folder_(std::move(folder)), out_(out), stamp_(out) {}

    // Writes the site. Throws std::runtime_error when the folder is refused or cannot be
    // written; the failures of articles are only counted.
    ExportSummary run();

    void articleOpened(int article, std::string_view entry, std::string_view name) override;
    void pageShown(int article, int page, const Framebuffer& screen,
                   std::span<const std::string> lines) override;
    void articleClosed(int article) override;
    void stopped(const Stop& stop) override;

    static std::string pageFile(int article, int page);
    static std::string pictureFile(int article, int page);
    static std::string textFile(int article);
    static constexpr std::string_view kIndexFile = "index.html";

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
        std::string name;  // the file the viewer opened; empty when it opened none
    };

    void write(std::string_view file, std::string_view bytes);
    void writeHeldPage(bool next_follows);
    void writeErrorPage(int article, int page, std::string_view report, bool opened);
    void writeText(const Article& article);
    void writeIndex();
    std::string articleTitle(int article) const;
    std::vector<NavigationLink> pageLinks(int article, int page, bool next_follows,
                                          bool has_text) const;

    FileSystem& files_;
    std::string folder_;
    OutputFolder& out_;
    ExportStamp stamp_;
    ExportSummary summary_;
    std::vector<Article> articles_;
    std::optional<HeldPage> held_;
    int pages_in_article_ = 0;
    // The stop that ended the tour before the contents or on the way to an article.
    std::string contents_report_;
};

}  // namespace zelk
