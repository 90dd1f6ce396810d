#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/file_system.h"
#include "core/ports/output_folder.h"
#include "core/ports/program_runner.h"
#include "viewer/command_line.h"

namespace zelk {

// Exit statuses of --export besides 0 (all written) and the command-line mistake's 2. No
// error number of the viewer is 1, 3, 4, 8, 10 or 11.
// Written; some articles stop the viewer, or lie outside the magazine.
inline constexpr int kExportFailuresStatus = 1;
inline constexpr int kExportNotWrittenStatus = 3;  // the folder refused, or a write failed
inline constexpr int kExportTooLargeStatus = 4;    // stopped at the most bytes it may write
// A shelf is written without some of its issues: each was no magazine, or its export failed.
inline constexpr int kExportIssuesFailedStatus = 8;
inline constexpr int kExportNoSearchStatus = 10;      // --search, and no Pagefind: nothing written
inline constexpr int kExportSearchFailedStatus = 11;  // written, but Pagefind failed over it

// The program that makes the search index, unless the host names another.
inline constexpr std::string_view kPagefindProgram = "pagefind";

struct ExportOptions {
    std::uint64_t most_bytes = kDefaultExportMaxBytes;  // the whole site's files stop here
    // The standard error is a terminal: how far the export has come is shown there.
    bool progress = false;
    // --search: the search index is made by this program, run through the runner.
    ProgramRunner* search = nullptr;
    std::string pagefind = std::string(kPagefindProgram);
};

// zelkview --export OUT MAGAZINE...: each magazine's folder as read through the file system (a
// plain prefix of its names, "/" put after it), written as a web site into the folder: one
// magazine into OUT itself, several as a shelf, one folder for each issue and the shelf's page
// beside them. Tells what it made on the standard output and every failure on the standard
// error; returns the exit status.
int runExport(FileSystem& files, const std::vector<std::string>& magazines, OutputFolder& out,
              const ExportOptions& options = {});
// The same for one magazine, or none.
int runExport(FileSystem& files, const std::optional<std::string>& magazine, OutputFolder& out,
              const ExportOptions& options = {});

}  // namespace zelk
