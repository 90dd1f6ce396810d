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
//   ...
//
// The state is "unfinished" from the start until the last file is in place. Each file is
// written under its temporary name (a hidden name, no page of the site) and renamed into place
// once it is whole, so a site cut short holds whole files only.
class ExportStamp {
  public:
    static constexpr std::string_view kFileName = ".zelk-export";
    static constexpr std::string_view kFinished = "finished";
    static constexpr std::string_view kUnfinished = "unfinished";

    explicit ExportStamp(OutputFolder& out) : out_(out) {}

    // Opens the folder, clears the files of an earlier export and marks the folder anew, as
    // unfinished. Empty on success, else why the folder is refused (it holds files and bears no
    // mark, it is no folder) or cannot be written.
    std::string begin();
    // Lists the file before it is written, so that an export cut short is still cleared by
    // the next one. Empty on success, else what went wrong.
    std::string note(std::string_view file);
    // Marks the export finished: every file it lists is in place.
    std::string finish();

    // The name a file is written under until it is whole.
    static std::string temporaryName(std::string_view file);
    // The state an export's mark says ("finished", "unfinished"); empty for a mark of an
    // export that wrote none, or for no mark at all.
    static std::string stateOf(std::string_view stamp);

  private:
    std::string clearEarlierExport(const std::string& stamp);
    std::string writeMark(std::string_view state);

    OutputFolder& out_;
    // The files noted so far, a line each.
    std::string listed_;
};

}  // namespace zelk
