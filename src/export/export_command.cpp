#include "export/export_command.h"

#include <cstdint>
#include <cstdio>
#include <exception>

#include "core/files/magazine_files.h"
#include "core/files/magazine_folder.h"
#include "core/text/utf8.h"
#include "export/site_export.h"
#include "viewer/command_line.h"

namespace zelk {

namespace {

std::string counted(std::size_t count, std::string_view thing) {
    return std::to_string(count) + " " + std::string(thing) + (count == 1 ? "" : "s");
}

void tell(std::FILE* stream, const std::string& message) {
    std::fprintf(stream, "zelkview: %s\n", safeForTerminal(message).c_str());
}

}  // namespace

int runExport(FileSystem& files, const std::optional<std::string>& magazine, OutputFolder& out) {
    if (!magazine) {
        tell(stderr, "--export needs the MAGAZINE to export");
        std::fputs("Try 'zelkview --help'.\n", stderr);
        return kUsageExitStatus;
    }
    // As the viewer takes a MAGAZINE: a folder or an archive, or its one folder that holds the
    // catalogue, named byte for byte.
    const MagazineFolder folder = MagazineFolder::adopt(files, *magazine);
    if (!folder.adopted()) {
        tell(stderr, magazineRefusal(*magazine, folder));
        return kUsageExitStatus;
    }

    ExportSummary summary;
    try {
        summary = SiteExport(files, folder.directory(), out).run();
    } catch (const std::exception& failure) {
        tell(stderr, failure.what());
        tell(stderr, out.name() + ": the export was not finished");
        return kExportNotWrittenStatus;
    }
    if (!summary.catalogue_found) {
        tell(stderr, *magazine + ": no " + std::string(kCatalogueFileName) + " there");
        return kUsageExitStatus;
    }
    for (const std::string& failure : summary.failures) tell(stderr, failure);
    const std::string made = out.name() + ": " +
                             counted(static_cast<std::size_t>(summary.articles), "article") + ", " +
                             counted(static_cast<std::size_t>(summary.pages), "page");
    if (summary.failures.empty()) {
        tell(stdout, made);
        return 0;
    }
    tell(stderr, made + "; " + counted(summary.failures.size(), "error stop") +
                     " of the viewer, each on the page where it happens");
    return kExportFailuresStatus;
}

}  // namespace zelk
