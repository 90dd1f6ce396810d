#pragma once

#include <string>
#include <vector>

namespace zelk {

// An issue as the shelf shows it.
struct ShelfIssue {
    std::string folder;  // its folder beside the shelf's page (IssueNames)
    std::string name;    // UTF-8, as the magazine's folder or archive is named
    int articles = 0;
};

// The shelf's page: every issue in the order given, its contents screen as a picture leading to
// its contents, its name and its number of articles; with the search box when the site has its
// index. The style sheet is the issues' own, beside it.
std::string shelfHtml(const std::vector<ShelfIssue>& issues, bool search_box);

}  // namespace zelk
