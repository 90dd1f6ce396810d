#include "export/export_stamp.h"

#include <optional>

namespace zelk {

namespace {

constexpr std::string_view kMarkLine = "zelkview export: the files listed below are its own\n";
constexpr std::string_view kStatePrefix = "state: ";
constexpr std::string_view kTemporaryPrefix = ".";
constexpr std::string_view kTemporarySuffix = ".partial";
// A list far longer than any export makes is no list of ours.
constexpr std::size_t kLongestStampBytes = std::size_t{256} << 20;

}  // namespace

std::string ExportStamp::temporaryName(std::string_view file) {
    return std::string(kTemporaryPrefix) + std::string(file) + std::string(kTemporarySuffix);
}

std::string ExportStamp::stateOf(std::string_view stamp) {
    if (!stamp.starts_with(kMarkLine)) return {};
    std::string_view rest = stamp.substr(kMarkLine.size());
    if (!rest.starts_with(kStatePrefix)) return {};
    rest.remove_prefix(kStatePrefix.size());
    return std::string(rest.substr(0, rest.find('\n')));
}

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
    listed_.clear();
    return writeMark(kUnfinished);
}

// Every listed file goes, and its temporary name with it; the state line and names that would
// reach outside the folder (the folder refuses them) are none of ours.
std::string ExportStamp::clearEarlierExport(const std::string& stamp) {
    for (std::size_t start = kMarkLine.size(); start < stamp.size();) {
        auto end = stamp.find('\n', start);
        if (end == std::string::npos) end = stamp.size();
        const std::string_view file(stamp.data() + start, end - start);
        start = end + 1;
        if (file.empty() || file.starts_with(kStatePrefix) || file == kFileName ||
            file.find('/') != std::string_view::npos || file == "." || file == "..")
            continue;
        if (std::string removed = out_.removeFile(file); !removed.empty()) return removed;
        if (std::string removed = out_.removeFile(temporaryName(file)); !removed.empty())
            return removed;
    }
    if (std::string removed = out_.removeFile(temporaryName(kFileName)); !removed.empty())
        return removed;
    return out_.removeFile(kFileName);
}

// The mark itself is made whole under its temporary name and renamed into place, so that
// there is always a whole one.
std::string ExportStamp::writeMark(std::string_view state) {
    const std::string temporary = temporaryName(kFileName);
    std::string mark =
        std::string(kMarkLine) + std::string(kStatePrefix) + std::string(state) + "\n" + listed_;
    std::string failed = out_.writeFile(temporary, mark);
    if (failed.empty()) failed = out_.renameFile(temporary, kFileName);
    if (!failed.empty()) static_cast<void>(out_.removeFile(temporary));
    return failed;
}

std::string ExportStamp::note(std::string_view file) {
    const std::string line = std::string(file) + "\n";
    listed_ += line;
    return out_.appendFile(kFileName, line);
}

std::string ExportStamp::finish() {
    return writeMark(kFinished);
}

}  // namespace zelk
