#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/files/file_system.h"
#include "core/ports/output_folder.h"
#include "viewer/command_line.h"

namespace zelk {

// Exit statuses of --export besides 0 (all written) and the command-line mistake's 2. No
// error number of the viewer is 1, 3 or 4.
// Written; some articles stop the viewer, or lie outside the magazine.
inline constexpr int kExportFailuresStatus = 1;
inline constexpr int kExportNotWrittenStatus = 3;  // the folder refused, or a write failed
inline constexpr int kExportTooLargeStatus = 4;    // stopped at the most bytes it may write

// zelkview --export OUT MAGAZINE: the magazine's folder as read through the file system (a
// plain prefix of its names, "/" put after it), written as a web site into the folder. Tells
// what it made on the standard output and every failure on the standard error; returns the
// exit status.
struct ExportOptions {
    std::uint64_t most_bytes = kDefaultExportMaxBytes;  // the site's files stop here
    // The standard error is a terminal: how far the export has come is shown there.
    bool progress = false;
};
int runExport(FileSystem& files, const std::optional<std::string>& magazine, OutputFolder& out,
              const ExportOptions& options = {});

}  // namespace zelk
