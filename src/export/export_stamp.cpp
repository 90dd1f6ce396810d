#include "export/export_stamp.h"

#include <memory>
#include <optional>

namespace zelk {

namespace {

constexpr std::string_view kMarkLine = "zelkview export: the files listed below are its own\n";
constexpr std::string_view kStatePrefix = "state: ";
constexpr std::string_view kTemporaryPrefix = ".";
constexpr std::string_view kTemporarySuffix = ".partial";
constexpr std::string_view kExportFolderSuffix = "/";
constexpr std::string_view kWholeFolderSuffix = "/*";
// A list far longer than any export makes is no list of ours.
constexpr std::size_t kLongestStampBytes = std::size_t{256} << 20;

bool isPlainName(std::string_view file) {
    return !file.empty() && file != "." && file != ".." && file.find('/') == std::string_view::npos;
}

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

// Every listed file goes, and its temporary name with it; so do the listed folders, each by
// its own rule. The state line and names that would reach outside the folder (the folder
// refuses them) are none of ours.
std::string ExportStamp::clearEarlierExport(const std::string& stamp) {
    for (std::size_t start = kMarkLine.size(); start < stamp.size();) {
        auto end = stamp.find('\n', start);
        if (end == std::string::npos) end = stamp.size();
        const std::string_view line(stamp.data() + start, end - start);
        start = end + 1;
        if (line.starts_with(kStatePrefix) || line == kFileName) continue;
        std::string removed;
        if (line.ends_with(kWholeFolderSuffix)) {
            const std::string_view folder = line.substr(0, line.size() - kWholeFolderSuffix.size());
            if (folder == kSearchFolder) removed = out_.removeTree(folder);
        } else if (line.ends_with(kExportFolderSuffix)) {
            const std::string_view folder =
                line.substr(0, line.size() - kExportFolderSuffix.size());
            if (isPlainName(folder)) removed = clearExportInside(folder);
        } else if (isPlainName(line)) {
            removed = out_.removeFile(line);
            if (removed.empty()) removed = out_.removeFile(temporaryName(line));
        }
        if (!removed.empty()) return removed;
    }
    if (std::string removed = out_.removeFile(temporaryName(kFileName)); !removed.empty())
        return removed;
    return out_.removeFile(kFileName);
}

// What a person put into the folder stays, and the folder with it, marked as an export that
// wrote nothing, so that the next shelf may write its issue there again; a folder with no mark
// is none of ours, and something else at its name (a link planted there) goes, never what it
// names.
std::string ExportStamp::clearExportInside(std::string_view folder) {
    std::unique_ptr<OutputFolder> inside = out_.folder(folder);
    if (!inside || depth_ >= kDeepestExport) return {};
    OutputFolder::Found found = OutputFolder::Found::kMade;
    if (!inside->open(found).empty()) {
        static_cast<void>(out_.removeFile(folder));
        return {};
    }
    bool ours = false;
    if (found == OutputFolder::Found::kHoldsFiles) {
        const std::optional<std::string> stamp = inside->readFile(kFileName, kLongestStampBytes);
        ours = stamp && stamp->starts_with(kMarkLine);
        if (ours) {
            if (std::string cleared = ExportStamp(*inside, depth_ + 1).clearEarlierExport(*stamp);
                !cleared.empty())
                return cleared;
        }
    }
    bool left = false;
    if (std::string removed = out_.removeFolder(folder, left); !removed.empty()) return removed;
    return left && ours ? ExportStamp(*inside, depth_ + 1).writeMark(kFinished) : std::string();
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

std::string ExportStamp::writeWhole(std::string_view file, std::string_view bytes) {
    const std::string temporary = temporaryName(file);
    std::string failed = note(file);
    if (failed.empty()) failed = out_.writeFile(temporary, bytes);
    if (failed.empty()) failed = out_.renameFile(temporary, file);
    if (!failed.empty()) static_cast<void>(out_.removeFile(temporary));
    return failed;
}

std::string ExportStamp::noteExport(std::string_view folder) {
    return note(std::string(folder) + std::string(kExportFolderSuffix));
}

std::string ExportStamp::noteSearchFolder() {
    return note(std::string(kSearchFolder) + std::string(kWholeFolderSuffix));
}

std::string ExportStamp::finish() {
    return writeMark(kFinished);
}

}  // namespace zelk
