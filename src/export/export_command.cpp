#include "export/export_command.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>

#include "core/errors/error_number.h"
#include "core/errors/fatal_error.h"
#include "core/errors/location.h"
#include "core/files/magazine_files.h"
#include "core/files/magazine_folder.h"
#include "core/text/utf8.h"
#include "export/export_progress.h"
#include "export/site_export.h"
#include "viewer/command_line.h"
#include "viewer/viewer.h"

namespace zelk {

namespace {

std::string counted(std::size_t count, std::string_view thing) {
    return std::to_string(count) + " " + std::string(thing) + (count == 1 ? "" : "s");
}

void tell(std::FILE* stream, const std::string& message) {
    std::fprintf(stream, "zelkview: %s\n", safeForTerminal(message).c_str());
}

// The error stop met outside the viewer's own runs (memory that ran out while the magazine's
// archive was opened, or while a page was made): its report line, made without the heap, and
// its number as the exit status, as the viewer ends.
int reportStop(int error_number, int location) {
    Viewer::Report report;
    const std::string_view line = Viewer::writeReport(report, error_number, location);
    std::fprintf(stderr, "\n%.*s\n", static_cast<int>(line.size()), line.data());
    return error_number;
}

}  // namespace

namespace {

// The export once the command line is known to name a magazine: the exit status.
int exportMagazine(FileSystem& files, const std::string& magazine, OutputFolder& out,
                   std::uint64_t most_bytes, ExportProgress& progress) {
    // As the viewer takes a MAGAZINE: a folder or an archive, or its one folder that holds the
    // catalogue, named byte for byte.
    const MagazineFolder folder = MagazineFolder::adopt(files, magazine);
    if (!folder.adopted()) {
        tell(stderr, magazineRefusal(magazine, folder));
        return kUsageExitStatus;
    }

    const ExportSummary summary =
        SiteExport(files, folder.directory(), out, most_bytes, &progress).run();
    progress.finish();
    if (!summary.catalogue_found) {
        tell(stderr, magazine + ": no " + std::string(kCatalogueFileName) + " there");
        return kUsageExitStatus;
    }
    for (const std::string& failure : summary.failures) tell(stderr, failure);
    for (const std::string& left_out : summary.left_out) tell(stderr, left_out);
    std::string made = out.name() + ": " +
                       counted(static_cast<std::size_t>(summary.articles), "article") + ", " +
                       counted(static_cast<std::size_t>(summary.pages), "page");
    if (summary.size_limit_reached) {
        tell(stderr, made + "; stopped at the size limit of " + std::to_string(most_bytes) +
                         " bytes (--max-size), the contents end where it stopped");
        return kExportTooLargeStatus;
    }
    if (summary.failures.empty() && summary.left_out.empty()) {
        tell(stdout, made);
        return 0;
    }
    if (!summary.failures.empty()) {
        made += "; " + counted(summary.failures.size(), "error stop") +
                " of the viewer, each on the page where it happens";
    }
    if (!summary.left_out.empty()) {
        made += "; " + counted(summary.left_out.size(), "article") +
                " outside the magazine, not exported";
    }
    tell(stderr, made);
    return kExportFailuresStatus;
}

}  // namespace

int runExport(FileSystem& files, const std::optional<std::string>& magazine, OutputFolder& out,
              const ExportOptions& options) {
    if (!magazine) {
        tell(stderr, "--export needs the MAGAZINE to export");
        std::fputs("Try 'zelkview --help'.\n", stderr);
        return kUsageExitStatus;
    }
    ExportProgress progress(stderr, options.progress);
    try {
        return exportMagazine(files, *magazine, out, options.most_bytes, progress);
    } catch (const FatalError& stop) {
        // Memory that ran out outside the viewer's runs, while the magazine's archive opened
        // or a page was made, ends the export as it ends the viewer.
        progress.finish();
        return reportStop(stop.errorNumber(), stop.location());
    } catch (const std::bad_alloc&) {
        progress.finish();
        return reportStop(error::kOutOfStringSpace, location::kUnknown);
    } catch (const ExportRefused& refused) {
        progress.finish();
        tell(stderr, refused.what());
        return kExportNotWrittenStatus;
    } catch (const std::exception& failure) {
        progress.finish();
        tell(stderr, std::string(failure.what()) + "; the export was not finished");
        return kExportNotWrittenStatus;
    }
}

}  // namespace zelk
