/*
 * Builds the shelf's HTML as one string, with a list item for each issue in the order of the
 * vector. The links are relative, joined from an issue's folder and the file names its own export
 * uses, so they hold only while the page lies beside those folders.
 */
#include "export/shelf_page.h"

#include "export/site_export.h"
#include "export/site_html.h"
#include "export/utf8_text.h"
#include "screens/title_animation.h"

namespace zelk {

namespace {

constexpr std::string_view kHeading = TitleAnimation::kTitleText;
constexpr int kHeadingColour = TitleAnimation::kTitleColour;

std::string issueHtml(const ShelfIssue& issue) {
    // Escaped after joining, because the whole path goes into a quoted attribute.
    const std::string contents =
        escapeHtml(issue.folder + "/" + std::string(SiteExport::kIndexFile));
    const std::string picture =
        escapeHtml(issue.folder + "/" + std::string(SiteExport::kContentsPictureFile));
    const std::string name = escapeHtml(issue.name);
    // The picture is a second way to the same place: a screen reader hears the link once.
    return "<li><a href=\"" + contents + "\" tabindex=\"-1\" aria-hidden=\"true\"><img src=\"" +
           picture + "\" width=\"640\" height=\"480\" alt=\"\" loading=\"lazy\"></a>\n" +
           "<a class=\"issue\" href=\"" + contents + "\">" + name + "</a> <span>" +
           counted(static_cast<std::size_t>(issue.articles), "article") + "</span></li>\n";
}

}  // namespace

std::string shelfHtml(const std::vector<ShelfIssue>& issues, bool search_box) {
    const std::string title = std::string(kHeading) + ": " + counted(issues.size(), "issue");
    std::string html = pageHead(title);
    // Has to come before the next line closes the head, which pageHead leaves open.
    if (search_box) html += searchBoxHead("");
    html += "</head>\n<body>\n<h1 class=\"c" + std::to_string(kHeadingColour) + "\">" +
            escapeHtml(std::string(kHeading)) + "</h1>\n<p class=\"note\">" +
            counted(issues.size(), "issue") + "</p>\n";
    if (search_box) html += searchBoxHtml("");
    html += "<ul class=\"shelf\">\n";
    // With no issues the list stays empty and the page is still complete.
    for (const ShelfIssue& issue : issues) html += issueHtml(issue);
    html += "</ul>\n</body>\n</html>\n";
    return html;
}

}  // namespace zelk
