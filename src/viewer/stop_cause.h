#pragma once

namespace zelk {

// What the viewer was doing when a stop came: which screen ran, and so which file was open.
enum class ViewerStage { kOpeningDisplay, kTitle, kPrompt, kCatalogue, kContents, kArticle };

// What an error stop found failing, as far as the viewer can tell it: a part of the host (the
// display, the printer) or the file the running screen had open. Plain values, so that the stop
// records it without the heap.
struct StopCause {
    enum class Subject {
        kNone,       // nothing to name, or memory ran out
        kDisplay,    // the display did not open
        kPrinter,    // the print service or the file printed to
        kCatalogue,  // the catalogue, in the magazine directory
        kArticle,    // the selected entry's article file
    };

    int error_number = 0;  // 0: no stop
    int location = 0;
    Subject subject = Subject::kNone;

    static StopCause of(int error_number, int location, ViewerStage stage);
    // Whether the number says that the file was not found by its name (so the name it was
    // looked for by is worth telling), rather than found and then failing.
    bool notFoundByName() const;
};

}  // namespace zelk
