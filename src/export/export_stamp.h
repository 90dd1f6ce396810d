#pragma once

#include <string>
#include <string_view>

#include "core/ports/output_folder.h"

namespace zelk {

// The mark an export leaves in its folder: a small file that says so, says whether the export
// was finished, and lists every file the export wrote. A folder holding files is written into
// only when it bears the mark, and the next export removes exactly the files listed there
// (and what is left of any of them half written) before it writes its own; whatever else a
// person put beside them stays.
//
//   zelkview export: the files listed below are its own
//   state: finished
//   zelk.css
//   issue-1994-03/
//   pagefind/*
//   ...
//
// A name with "/" after it is a folder holding an export of its own (an issue of a shelf),
// cleared by that export's mark and removed once empty; one with "/*" after it is a folder
// that is wholly the export's, removed with all it holds. Only the search index's folder is
// ever one: a mark that names another so (damaged, or not made by the export) cannot have a
// person's folder removed whole.
//
// The state is "unfinished" from the start until the last file is in place. Each file is
// written under its temporary name (a hidden name, no page of the site) and renamed into place
// once it is whole, so a site cut short holds whole files only.
class ExportStamp {
  public:
    static constexpr std::string_view kFileName = ".zelk-export";
    static constexpr std::string_view kFinished = "finished";
    static constexpr std::string_view kUnfinished = "unfinished";
    // The folder Pagefind writes the search index into, beside the pages.
    static constexpr std::string_view kSearchFolder = "pagefind";

    explicit ExportStamp(OutputFolder& out) : out_(out) {}

    // Opens the folder, clears the files of an earlier export and marks the folder anew, as
    // unfinished. Empty on success, else why the folder is refused (it holds files and bears no
    // mark, it is no folder) or cannot be written.
    std::string begin();
    // Lists the file before it is written, so that an export cut short is still cleared by
    // the next one. Empty on success, else what went wrong.
    std::string note(std::string_view file);
    // Lists the file and writes it whole under its temporary name, then renames it into place,
    // so that no file of the site is ever a part of itself. Empty on success, else what went
    // wrong (the temporary file then removed).
    std::string writeWhole(std::string_view file, std::string_view bytes);
    // The same for a folder inside that holds an export with a mark of its own.
    std::string noteExport(std::string_view folder);
    // The same for the search index's folder, whose every file is the export's, made by
    // another program.
    std::string noteSearchFolder();
    // Marks the export finished: every file it lists is in place.
    std::string finish();

    // The name a file is written under until it is whole.
    static std::string temporaryName(std::string_view file);
    // The state an export's mark says ("finished", "unfinished"); empty for a mark of an
    // export that wrote none, or for no mark at all.
    static std::string stateOf(std::string_view stamp);

  private:
    // Each export inside another is cleared by its own mark, to this depth.
    static constexpr int kDeepestExport = 2;

    ExportStamp(OutputFolder& out, int depth) : out_(out), depth_(depth) {}
    std::string clearEarlierExport(const std::string& stamp);
    std::string clearExportInside(std::string_view folder);
    std::string writeMark(std::string_view state);

    OutputFolder& out_;
    int depth_ = 0;
    // The files noted so far, a line each.
    std::string listed_;
};

}  // namespace zelk
