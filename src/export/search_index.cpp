#include "export/search_index.h"

#include <memory>
#include <vector>

namespace zelk {

namespace {

// Only errors and warnings: the export says what it made itself.
constexpr std::string_view kQuiet = "--quiet";
// One word, so that a folder whose name starts with "-" is never read as an option.
constexpr std::string_view kSiteOption = "--site=";

}  // namespace

bool SearchIndex::find() {
    path_ = programs_.find(program_);
    return !path_.empty();
}

std::string SearchIndex::prepare(OutputFolder& site, ExportStamp& stamp) {
    if (std::string failed = stamp.noteSearchFolder(); !failed.empty()) return failed;
    std::unique_ptr<OutputFolder> folder = site.folder(ExportStamp::kSearchFolder);
    if (!folder) return site.name() + ": no folder can be made for the search index";
    OutputFolder::Found found = OutputFolder::Found::kMade;
    if (std::string failed = folder->open(found); !failed.empty()) return failed;
    if (found == OutputFolder::Found::kHoldsFiles) {
        return folder->name() + ": holds files of somebody else's; the search index was not made";
    }
    return {};
}

std::string SearchIndex::build(const std::string& site) {
    if (path_.empty() && !find()) return std::string(kMissing);
    const ProgramRunner::Ended ended =
        programs_.run(path_, {std::string(kQuiet), std::string(kSiteOption) + site});
    if (!ended.status) return ended.failure;
    if (*ended.status != 0) {
        return path_ + " ended with status " + std::to_string(*ended.status) +
               "; the site has no search index";
    }
    return {};
}

}  // namespace zelk
