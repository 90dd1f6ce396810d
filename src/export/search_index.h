#pragma once

#include <string>
#include <string_view>

#include "core/ports/output_folder.h"
#include "core/ports/program_runner.h"
#include "export/export_stamp.h"

namespace zelk {

// The search index of a written site: Pagefind, run over the site's folder, reads the words the
// pages mark for it and writes the index and its search box into the folder's pagefind/, in
// small pieces that a page fetches as a reader searches, with no server of its own.
class SearchIndex {
  public:
    // What a person is told when the program is not there.
    static constexpr std::string_view kMissing =
        "--search needs Pagefind (npm install -g pagefind, or make site)";

    // The program as the host names it: a path, or a name to look for on the search path.
    SearchIndex(ProgramRunner& programs, std::string program)
        : programs_(programs), program_(std::move(program)) {}

    // Whether the program is there to run; asked before anything is written.
    bool find();
    // The folder the index goes into, noted in the site's mark before it is made anew as a
    // folder of the site's own: an earlier index is gone with the earlier export, and anything
    // else at its name (a person's file, a link to elsewhere) is not written through. Empty on
    // success, else why not.
    static std::string prepare(OutputFolder& site, ExportStamp& stamp);
    // Runs the program over the site's folder, by the name the person gave it. Empty on
    // success, else what failed.
    std::string build(const std::string& site);

  private:
    ProgramRunner& programs_;
    std::string program_;
    std::string path_;
};

}  // namespace zelk
