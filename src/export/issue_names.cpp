/*
 * Turns the host's paths into folder names for a shelf. Both the shown and the safe name start
 * from lastPart, which drops trailing separators and an archive's ending. Then add makes the safe
 * name unique against the set its calls share, so the result depends on their order.
 */
#include "export/issue_names.h"

#include "core/text/utf8.h"
#include "export/export_stamp.h"

namespace zelk {

namespace {

constexpr char kSeparator = '-';
constexpr char kPathSeparator = '/';
constexpr std::string_view kArchiveEnding = ".zip";

bool isLetterOrDigit(char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= '0' && byte <= '9');
}

char lowerCase(char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

bool endsWithArchiveEnding(std::string_view name) {
    // A name that is nothing but ".zip" keeps it, so cutting the ending never leaves an empty
    // name.
    if (name.size() <= kArchiveEnding.size()) return false;
    const std::string_view ending = name.substr(name.size() - kArchiveEnding.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        if (lowerCase(ending[i]) != kArchiveEnding[i]) return false;
    }
    return true;
}

// The path's last part: "mags/1994-03/" and "mags/1994-03/." name 1994-03.
std::string_view lastPart(std::string_view path) {
    for (;;) {
        if (path.ends_with(kPathSeparator)) {
            path.remove_suffix(1);
        } else if (path.ends_with("/.")) {
            path.remove_suffix(2);
        } else {
            break;
        }
    }
    const auto separator = path.rfind(kPathSeparator);
    if (separator != std::string_view::npos) path.remove_prefix(separator + 1);
    if (endsWithArchiveEnding(path)) path.remove_suffix(kArchiveEnding.size());
    return path;
}

}  // namespace

IssueNames::IssueNames() {
    // The search index lies beside the issues.
    taken_.insert(std::string(ExportStamp::kSearchFolder));
}

std::string IssueNames::shownName(std::string_view magazine) {
    return utf8WithReplacements(lastPart(magazine));
}

std::string IssueNames::safeName(std::string_view magazine) {
    std::string name;
    bool separate = false;
    for (const char byte : lastPart(magazine)) {
        if (!isLetterOrDigit(byte)) {
            separate = true;
            continue;
        }
        // Written only once another letter or digit follows, so "--Mar 1994!" gives "mar-1994".
        if (separate && !name.empty()) name += kSeparator;
        separate = false;
        if (name.size() >= kLongestName) break;
        name += lowerCase(byte);
    }
    // A separator added at 64 bytes makes 65 and is cut here; one added at 63 ends the name and is
    // popped below.
    if (name.size() > kLongestName) name.resize(kLongestName);
    while (name.ends_with(kSeparator)) name.pop_back();
    return name.empty() ? std::string(kUnnamed) : name;
}

std::string IssueNames::add(std::string_view magazine) {
    const std::string safe = safeName(magazine);
    std::string name = safe;
    // With "a" and "a-2" taken, another "a" becomes "a-3". The number comes after the cut, so a
    // name can exceed kLongestName.
    for (int count = 2; taken_.contains(name); ++count) {
        name = safe + kSeparator + std::to_string(count);
    }
    taken_.insert(name);
    return name;
}

}  // namespace zelk
