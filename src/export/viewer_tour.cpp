/*
 * Runs the viewer again and again, each time with a new file watcher, platform and printer, until
 * one run settles how the tour ends. The platform follows the viewer's state, and its stage,
 * article and ending are read once run returns. Only first_article carries over from one run to
 * the next.
 */
#include "export/viewer_tour.h"

#include <string>

#include "export/tour_platform.h"
#include "export/watched_files.h"
#include "platform/memory/memory_printer_port.h"
#include "viewer/viewer.h"

namespace zelk {

namespace {

// The report line of the error stop, without the line end the stop writes before it.
std::string_view reportLine(std::string_view start_screen) {
    // With newlines alone or no text the search gives npos, which substr would answer with an
    // exception.
    const auto first = start_screen.find_first_not_of('\n');
    return first == std::string_view::npos ? std::string_view() : start_screen.substr(first);
}

}  // namespace

TourEnd tourMagazine(FileSystem& files, std::string_view folder, TourObserver& observer) {
    for (int first_article = 1;;) {
        WatchedFiles watched(files, std::string(folder));
        TourPlatform platform(watched, observer, first_article);
        MemoryPrinterPort printer;
        Viewer viewer(platform, watched, printer);
        // The viewer needs the platform to be built, so its state can be handed back only now,
        // before run.
        platform.watch(viewer.state());
        if (viewer.run() == 0) {
            if (platform.ending() == TourPlatform::Ending::kNextArticle) {
                first_article = platform.article() + 1;
                continue;
            }
            return platform.stage() == TourPlatform::Stage::kRepair ? TourEnd::kNoCatalogue
                                                                    : TourEnd::kToured;
        }
        const TourPlatform::Stage stage = platform.stage();
        const bool in_article =
            stage == TourPlatform::Stage::kOpening || stage == TourPlatform::Stage::kArticle;
        // No article has been reached in these stages, so the observer is given 0 as its number.
        const bool before_contents = stage == TourPlatform::Stage::kTitle ||
                                     stage == TourPlatform::Stage::kPrompt ||
                                     stage == TourPlatform::Stage::kChecking;
        observer.stopped({before_contents ? 0 : platform.article(), in_article,
                          in_article ? platform.entry() : std::string(),
                          std::string(reportLine(platform.startScreenText()))});
        // A stop in the contents would come again on the way to every later article.
        if (!in_article) return TourEnd::kToured;
        // After a stop in article 5 the next run gets 6, so the tour moves past the failure.
        first_article = platform.article() + 1;
    }
}

}  // namespace zelk
