#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "core/console/printer.h"
#include "core/console/viewer_state.h"
#include "core/display/colour.h"
#include "core/files/file_system.h"
#include "core/ports/platform.h"
#include "core/ports/printer_port.h"
#include "viewer/stop_cause.h"
#include "viewer/window_title.h"

namespace zelk {

class Console;

// The spine of the program: runs the screens in their fixed order and makes the normal end or
// the error stop. The platform, the file system and the printer port come from the host.
class Viewer {
  public:
    Viewer(Platform& platform, FileSystem& files, PrinterPort& printer_port)
        : platform_(platform), files_(files), printer_(printer_port) {}

    // The magazine directory chosen before the run (on the command line, say): the title plays,
    // and the directory prompt is not shown. The caller has checked that the catalogue is there.
    void chooseMagazine(std::string directory) { chosen_directory_ = std::move(directory); }
    // The host's path of the current folder, by whose name the window's title names a magazine
    // directory that is the current folder (an empty typed line).
    void nameCurrentFolder(std::string host_path) { current_folder_ = std::move(host_path); }

    // The process exit status: 0 for the normal end, the error number after an error stop.
    int run();

    const ViewerState& state() const { return state_; }
    // The report line of the error stop the run ended with, for a host that shows it again
    // elsewhere (a message box); empty after the normal end.
    std::string_view stopReport() const { return {stop_report_.data(), stop_report_length_}; }
    // What that stop found failing, for a host that names it (stop_explanation.h); no error
    // number after the normal end.
    const StopCause& stopCause() const { return stop_cause_; }
    // What the magazine directory's bytes are: typed in code page 437, or the host's own.
    NameBytes directoryBytes() const { return directory_bytes_; }

    // The error stop writes its report in this colour, after one line end.
    static constexpr int kReportColour = colour::kLightGrey;
    // "Error", two numbers of up to 11 characters each and " at pgm-ctr:", with room to spare.
    static constexpr std::size_t kReportCapacity = 64;
    using Report = std::array<char, kReportCapacity>;
    // The report line of an error stop, made in place without the heap; for a stop met before
    // the viewer runs, too.
    static std::string_view writeReport(Report& report, int error_number, int location);
    // The same line for a stop met outside a run (memory that ran out while a magazine's archive
    // opened, or while the export made a page), written on the stream after a line end as the
    // error stop leaves it; returns its number, the exit status.
    static int reportOutsideRun(std::FILE* stream, int error_number, int location);

  private:
    void runScreens(Console& console);
    void showArticleTitle();
    int errorStop(Console& console, int error_number, int location);

    Platform& platform_;
    FileSystem& files_;
    Printer printer_;
    ViewerState state_;
    std::optional<std::string> chosen_directory_;
    std::string current_folder_;
    // What the magazine directory's bytes are, for the window's title.
    NameBytes directory_bytes_ = NameBytes::kHost;
    // Kept in place, since the stop may be reporting that memory ran out.
    Report stop_report_{};
    std::size_t stop_report_length_ = 0;
    // Which screen runs, so that a stop can tell which file failed.
    ViewerStage stage_ = ViewerStage::kOpeningDisplay;
    StopCause stop_cause_;
};

}  // namespace zelk
