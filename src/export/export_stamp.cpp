#include "export/export_stamp.h"

#include <optional>

namespace zelk {

namespace {

constexpr std::string_view kMarkLine = "zelkview export: the files listed below are its own\n";
// A list far longer than any export makes is no list of ours.
constexpr std::size_t kLongestStampBytes = std::size_t{256} << 20;

}  // namespace

std::string ExportStamp::begin() {
    OutputFolder::Found found = OutputFolder::Found::kMade;
    if (std::string opened = out_.open(found); !opened.empty()) return opened;
    if (found == OutputFolder::Found::kHoldsFiles) {
        const std::optional<std::string> stamp = out_.readFile(kFileName, kLongestStampBytes);
        if (!stamp || !stamp->starts_with(kMarkLine)) {
            return out_.name() + ": the folder holds files and is no earlier export (it has no " +
                   std::string(kFileName) + "); give a new or empty folder";
        }
        if (std::string cleared = clearEarlierExport(*stamp); !cleared.empty()) return cleared;
    }
    return out_.writeFile(kFileName, kMarkLine);
}

std::string ExportStamp::clearEarlierExport(const std::string& stamp) {
    for (std::size_t start = kMarkLine.size(); start < stamp.size();) {
        auto end = stamp.find('\n', start);
        if (end == std::string::npos) end = stamp.size();
        const std::string_view file(stamp.data() + start, end - start);
        start = end + 1;
        // The folder refuses any name that would reach outside it; such a line, or the mark's
        // own name, is simply not ours to remove.
        if (file.empty() || file == kFileName || file.find('/') != std::string_view::npos ||
            file == "." || file == "..")
            continue;
        if (std::string removed = out_.removeFile(file); !removed.empty()) return removed;
    }
    return out_.removeFile(kFileName);
}

std::string ExportStamp::note(std::string_view file) {
    return out_.appendFile(kFileName, std::string(file) + "\n");
}

}  // namespace zelk
