#pragma once

#include <string>

#include "core/console/console.h"
#include "core/console/printer.h"
#include "core/console/viewer_state.h"
#include "core/files/file_system.h"
#include "core/files/text_file.h"

namespace zelk {

// Shows the selected article a page at a time and prints the page on screen.
//
// A page holds at most 24 lines and never more than the screen shows without scrolling: a line
// that would scroll the page opens the next one, and a line too long for an empty screen is
// shown a screenful per page. So every line is seen before it leaves the screen, and printing
// sends exactly what the page shows.
class ArticlePager {
  public:
    ArticlePager(Console& console, FileSystem& files, Printer& printer)
        : console_(console), files_(files), printer_(printer) {}
    void run(ViewerState& state);

  private:
    enum class PageEnd { kFull, kLast };

    std::string articleName(const ViewerState& state) const;
    PageEnd showPage(ViewerState& state, TextFile& article);
    void waitForEnter(ViewerState& state);
    void printPage(ViewerState& state);

    Console& console_;
    FileSystem& files_;
    Printer& printer_;
    // A line read from the file but not yet shown in full: it did not fit the page it was read
    // for, or only a screenful of it did.
    std::string held_line_;
    bool line_held_ = false;
};

}  // namespace zelk
