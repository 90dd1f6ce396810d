#include "viewer/window_title.h"

#include "core/text/cp437.h"
#include "core/text/utf8.h"

namespace zelk {

namespace {

constexpr std::string_view kSeparator = " \u2014 ";
constexpr std::string_view kCurrentFolder = ".";

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

std::string shownDirectory(std::string_view directory, NameBytes bytes) {
    if (directory.size() > 1 && isSeparator(directory.back())) directory.remove_suffix(1);
    if (directory.empty()) return std::string(kCurrentFolder);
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

std::string magazineTitle(std::string_view directory, NameBytes bytes) {
    return shownDirectory(directory, bytes) + std::string(kSeparator) + std::string(kProgramTitle);
}

std::string articleTitle(std::string_view entry, std::string_view directory, NameBytes bytes) {
    const std::string shown = shownEntry(entry);
    if (shown.empty()) return magazineTitle(directory, bytes);
    return shown + std::string(kSeparator) + magazineTitle(directory, bytes);
}

}  // namespace zelk
