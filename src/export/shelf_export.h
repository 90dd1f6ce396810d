#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/output_folder.h"
#include "export/export_stamp.h"
#include "export/shelf_page.h"

namespace zelk {

// A shelf of several issues in one folder: a folder for each issue, written by the export of
// one issue with a mark of its own, and beside them the shelf's page and its style sheet. The
// folder's own mark lists the issues' folders, so that the next export clears a whole shelf.
class ShelfExport {
  public:
    explicit ShelfExport(OutputFolder& out) : out_(out), stamp_(out) {}

    // Opens the folder and clears an earlier export there. Throws ExportRefused when the folder
    // is refused, std::runtime_error when it cannot be written.
    void begin();
    // The folder of the next issue, noted in the mark before it is made; the shelf's folder
    // must outlive it.
    std::unique_ptr<OutputFolder> issueFolder(std::string_view name);
    // An issue written, in its place on the shelf.
    void add(ShelfIssue issue) { issues_.push_back(std::move(issue)); }
    // Writes the style sheet and the shelf's page, makes the search index's folder when the
    // site is to have one, and marks the export finished. Throws std::runtime_error when a
    // file cannot be written; returns why the search index's folder could not be made.
    std::string finish(bool search);

    std::uint64_t bytesWritten() const { return bytes_written_; }
    const std::vector<ShelfIssue>& issues() const { return issues_; }

  private:
    void write(std::string_view file, std::string_view bytes);

    OutputFolder& out_;
    ExportStamp stamp_;
    std::vector<ShelfIssue> issues_;
    std::uint64_t bytes_written_ = 0;
};

}  // namespace zelk
