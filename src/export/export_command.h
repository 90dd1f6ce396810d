#pragma once

#include <optional>
#include <string>

#include "core/files/file_system.h"
#include "core/ports/output_folder.h"

namespace zelk {

// Exit statuses of --export besides 0 (all written) and the command-line mistake's 2. No
// error number of the viewer is 1 or 3.
inline constexpr int kExportFailuresStatus = 1;    // written; some articles stop the viewer
inline constexpr int kExportNotWrittenStatus = 3;  // the folder refused, or a write failed

// zelkview --export OUT MAGAZINE: the magazine's folder as read through the file system (a
// plain prefix of its names, "/" put after it), written as a web site into the folder. Tells
// what it made on the standard output and every failure on the standard error; returns the
// exit status.
int runExport(FileSystem& files, const std::optional<std::string>& magazine, OutputFolder& out);

}  // namespace zelk
