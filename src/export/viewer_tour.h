#pragma once

#include <string_view>

#include "core/files/file_system.h"
#include "export/tour_observer.h"

namespace zelk {

enum class TourEnd {
    kToured,       // every article the contents reach was shown or failed
    kNoCatalogue,  // the folder holds no catalogue: the viewer shows its repair screen
};

// Runs the real viewer on the in-memory platform over the magazine in the folder (a plain
// prefix of its file names), as a reader who pages through every article in turn, and tells
// the observer every page it shows. After an error stop in an article the viewer is started
// again for the next one, as a reader would; one in the contents ends the tour. So it is
// after an article the observer wants no pages of.
TourEnd tourMagazine(FileSystem& files, std::string_view folder, TourObserver& observer);

}  // namespace zelk
