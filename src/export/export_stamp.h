#pragma once

#include <string>
#include <string_view>

#include "core/ports/output_folder.h"

namespace zelk {

// The mark an export leaves in its folder: a small file that says so and lists every file
// the export wrote. A folder holding files is written into only when it bears the mark, and
// the next export removes exactly the files listed there before it writes its own; whatever
// else a person put beside them stays.
class ExportStamp {
  public:
    static constexpr std::string_view kFileName = ".zelk-export";

    explicit ExportStamp(OutputFolder& out) : out_(out) {}

    // Opens the folder, clears the files of an earlier export and marks the folder anew.
    // Empty on success, else why the folder is refused (it holds files and bears no mark, it
    // is no folder) or cannot be written.
    std::string begin();
    // Lists the file before it is written, so that an export cut short is still cleared by
    // the next one. Empty on success, else what went wrong.
    std::string note(std::string_view file);

  private:
    std::string clearEarlierExport(const std::string& stamp);

    OutputFolder& out_;
};

}  // namespace zelk
