/*
 * Drives the export of a shelf through its mark: begin comes first, then issueFolder and add for
 * each issue, and finish last, because the page lists just the issues added by then. A failure the
 * mark reports is thrown.
 */
#include "export/shelf_export.h"

#include <stdexcept>

#include "export/search_index.h"
#include "export/site_export.h"
#include "export/site_html.h"

namespace zelk {

void ShelfExport::begin() {
    if (const std::string refused = stamp_.begin(); !refused.empty()) throw ExportRefused(refused);
}

std::unique_ptr<OutputFolder> ShelfExport::issueFolder(std::string_view name) {
    if (std::string failed = stamp_.noteExport(name); !failed.empty()) {
        throw std::runtime_error(failed);
    }
    std::unique_ptr<OutputFolder> folder = out_.folder(name);
    if (!folder) throw std::runtime_error(out_.name() + ": no folder can be made inside");
    return folder;
}

void ShelfExport::write(std::string_view file, std::string_view bytes) {
    if (const std::string failed = stamp_.writeWhole(file, bytes); !failed.empty())
        throw std::runtime_error(failed);
    // Counts the shelf's own files, not what the issues' exports write.
    bytes_written_ += bytes.size();
}

std::string ShelfExport::finish(bool search) {
    write(kStyleSheetFile, siteStyleSheet());
    write(SiteExport::kIndexFile, shelfHtml(issues_, search));
    // Runs before the mark is finished, since it notes the folder there; a refusal is returned,
    // not thrown.
    const std::string search_refused = search ? SearchIndex::prepare(out_, stamp_) : "";
    if (const std::string failed = stamp_.finish(); !failed.empty()) {
        throw std::runtime_error(failed);
    }
    return search_refused;
}

}  // namespace zelk
