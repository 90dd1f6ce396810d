#include "viewer/viewer.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <new>
#include <string_view>

#include "contents/catalogue.h"
#include "contents/contents_menu.h"
#include "core/console/console.h"
#include "core/display/colour.h"
#include "core/errors/error_number.h"
#include "core/errors/fatal_error.h"
#include "core/errors/location.h"
#include "reader/article_pager.h"
#include "screens/directory_prompt.h"
#include "screens/title_animation.h"

namespace zelk {

// The start-up checks of a DOS program (system version, free memory, processor class) are left
// out: every host this builds on meets all three.
int Viewer::run() {
    stop_report_length_ = 0;
    stop_cause_ = {};
    state_.menu_row = 1.0f;
    state_.selection = 1.0f;
    Console console(platform_);
    try {
        console.recordStartState();
        stage_ = ViewerStage::kOpeningDisplay;
        console.open();
        runScreens(console);
    } catch (const EndRequest&) {
        // Closing the window or a terminating signal is the normal end.
    } catch (const FatalError& failure) {
        return errorStop(console, failure.errorNumber(), failure.location());
    } catch (const std::bad_alloc&) {
        return errorStop(console, error::kOutOfStringSpace, location::kUnknown);
    }
    console.restoreStartState();
    return 0;
}

void Viewer::runScreens(Console& console) {
    stage_ = ViewerStage::kTitle;
    TitleAnimation(console).run(state_);
    if (chosen_directory_) {
        state_.magazine_directory = *chosen_directory_;
        directory_bytes_ = NameBytes::kHost;
    } else {
        stage_ = ViewerStage::kPrompt;
        DirectoryPrompt prompt(console, files_);
        if (!prompt.run(state_)) return;
        directory_bytes_ =
            prompt.directoryWasDropped() ? NameBytes::kHost : NameBytes::kCodePage437;
    }
    const std::string magazine_title =
        magazineTitle(state_.magazine_directory, directory_bytes_, current_folder_);
    platform_.showTitle(magazine_title);
    stage_ = ViewerStage::kCatalogue;
    Catalogue(console, files_).load(state_);
    stage_ = ViewerStage::kContents;
    while (ContentsMenu(console).run(state_) == MenuChoice::OpenArticle) {
        showArticleTitle();
        stage_ = ViewerStage::kArticle;
        ArticlePager(console, files_, printer_).run(state_);
        stage_ = ViewerStage::kContents;
        platform_.showTitle(magazine_title);
    }
}

// The entry the pager is about to open. A selection that names none is the pager's to report.
void Viewer::showArticleTitle() {
    const float selection = std::nearbyint(state_.selection);
    if (!(selection >= 1.0f && selection <= static_cast<float>(kLastEntryIndex))) return;
    const std::string& entry = state_.entries[static_cast<std::size_t>(selection)];
    platform_.showTitle(
        articleTitle(entry, state_.magazine_directory, directory_bytes_, current_folder_));
}

// The report goes on the restored start screen. Its exit status is the error number, so a
// script that started the viewer can tell a failure from a normal end.
//
// The stop may be reporting that memory ran out, with every further allocation failing: the
// report is made first, without the heap, and from the restore on nothing on its way to the
// start screen allocates. A platform that cannot close its display then leaves it to the system.
int Viewer::errorStop(Console& console, int error_number, int location) {
    stop_report_length_ = writeReport(stop_report_, error_number, location).size();
    stop_cause_ = StopCause::of(error_number, location, stage_);
    console.restoreStartState();
    console.setColour(kReportColour);
    console.endLine();
    console.write(stopReport());
    return error_number;
}

std::string_view Viewer::writeReport(Report& report, int error_number, int location) {
    const int length = location == location::kUnknown
                           ? std::snprintf(report.data(), report.size(), "Error %d", error_number)
                           : std::snprintf(report.data(), report.size(), "Error %d at pgm-ctr: %d",
                                           error_number, location);
    return {report.data(), static_cast<std::size_t>(length)};
}

int Viewer::reportOutsideRun(std::FILE* stream, int error_number, int location) {
    Report report;
    const std::string_view line = writeReport(report, error_number, location);
    std::fprintf(stream, "\n%.*s\n", static_cast<int>(line.size()), line.data());
    return error_number;
}

}  // namespace zelk
