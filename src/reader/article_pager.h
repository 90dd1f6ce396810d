#pragma once

#include "core/console.h"
#include "core/file_system.h"
#include "core/printer.h"
#include "core/viewer_state.h"

namespace zelk {

// Shows the selected article a page at a time and prints the page on screen.
class ArticlePager {
public:
    ArticlePager(Console& console, FileSystem& files, Printer& printer)
        : console_(console), files_(files), printer_(printer) {}
    void run(ViewerState& state);

private:
    Console& console_;
    FileSystem& files_;
    Printer& printer_;
};

}  // namespace zelk
