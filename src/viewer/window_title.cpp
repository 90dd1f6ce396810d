#include "viewer/window_title.h"

#include <optional>
#include <vector>

#include "core/text/cp437.h"
#include "core/text/utf8.h"

namespace zelk {

namespace {

constexpr std::string_view kSeparator = " \u2014 ";
constexpr char kHostSeparator = '/';
constexpr std::string_view kHostRoot = "/";
constexpr std::string_view kHere = ".";
constexpr std::string_view kUp = "..";

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// The parts of a path between its separators, empty ones left out.
std::vector<std::string_view> partsOf(std::string_view path, bool (*separates)(char)) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !separates(path[end])) ++end;
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The name of the folder a directory of nothing but "." and ".." names from the current folder;
// nothing for any other directory.
std::optional<std::string_view> currentFolderName(std::string_view directory,
                                                  std::string_view current_folder) {
    if (!directory.empty() && isSeparator(directory.front())) return std::nullopt;
    std::vector<std::string_view> folder =
        partsOf(current_folder, [](char c) { return c == kHostSeparator; });
    for (const std::string_view part : partsOf(directory, isSeparator)) {
        if (part == kUp) {
            if (!folder.empty()) folder.pop_back();
        } else if (part != kHere) {
            return std::nullopt;
        }
    }
    return folder.empty() ? kHostRoot : folder.back();
}

// What names the directory in the title; empty when nothing can.
std::string shownDirectory(std::string_view directory, NameBytes bytes,
                           std::string_view current_folder) {
    if (const auto name = currentFolderName(directory, current_folder)) {
        return current_folder.empty() ? std::string() : utf8WithReplacements(*name);
    }
    if (directory.size() > 1 && isSeparator(directory.back())) directory.remove_suffix(1);
    return bytes == NameBytes::kCodePage437 ? cp437ToUtf8(directory)
                                            : utf8WithReplacements(directory);
}

// Blanks at the ends dropped and each run of them made one, as a title bar has room for little.
std::string shownEntry(std::string_view entry) {
    std::string shown;
    bool blank_pending = false;
    for (const char code : entry) {
        if (code == ' ') {
            blank_pending = !shown.empty();
            continue;
        }
        if (blank_pending) shown += ' ';
        blank_pending = false;
        shown += code;
    }
    return cp437ToUtf8(shown);
}

}  // namespace

std::string magazineTitle(std::string_view directory, NameBytes bytes,
                          std::string_view current_folder) {
    const std::string shown = shownDirectory(directory, bytes, current_folder);
    if (shown.empty()) return std::string(kProgramTitle);
    return shown + std::string(kSeparator) + std::string(kProgramTitle);
}

std::string articleTitle(std::string_view entry, std::string_view directory, NameBytes bytes,
                         std::string_view current_folder) {
    const std::string shown = shownEntry(entry);
    const std::string magazine = magazineTitle(directory, bytes, current_folder);
    if (shown.empty()) return magazine;
    return shown + std::string(kSeparator) + magazine;
}

}  // namespace zelk
