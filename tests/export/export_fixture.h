#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/file_system.h"
#include "platform/memory/memory_file_system.h"
#include "support/temp_folder.h"

namespace zelk::testing {

// The sample magazine's folder, as the export and the viewer name it from the top of the
// project.
std::string sampleFolder();

// A DOS text file: the lines, each followed by CR LF.
std::string dosText(const std::vector<std::string>& lines);

// A catalogue of these entries (the 11-character file field and a title).
std::string catalogue(const std::vector<std::string>& entries);

// An in-memory magazine of the awkward pages: every character that a line can hold, lines
// that end exactly at the last column or wrap at a blank, a line longer than a screen.
void addAwkwardMagazine(MemoryFileSystem& files);

// Exports the magazine in the folder of the file system into OUT; the exit status.
int exportInto(FileSystem& files, std::string_view folder, const std::string& out);

// The values of every href="..." in the HTML, in order.
std::vector<std::string> links(std::string_view html);

}  // namespace zelk::testing
