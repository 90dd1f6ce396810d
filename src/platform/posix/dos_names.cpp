/*
 * Turns a DOS name into a host path by walking its components and trying several forms of each
 * until one meets an entry of the folder. At the centre, resolveComponent takes the forms from
 * componentCandidates, tests a plain name directly and lists the folder only when that fails.
 * hostPathForOpening keeps what it cannot resolve and still gives a path, while findFirstMatch
 * gives up at the first missing folder. Nothing is cached between calls, so an answer reflects the
 * disk at that moment.
 */
#include "platform/posix/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace zelk::dos_names {

namespace {

constexpr std::size_t kDosBaseChars = 8;
constexpr std::size_t kDosExtensionChars = 3;
constexpr char kBlank = ' ';
constexpr char kDot = '.';

enum class Matching { kName, kMask };

// Changes ASCII letters only, whatever the locale, so the bytes of a UTF-8 character are compared
// as they are.
char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

bool isDotOrDotDot(std::string_view component) {
    return component == "." || component == "..";
}

bool isHidden(std::string_view name) {
    return !name.empty() && name.front() == kDot;
}

// One part of a name (before or after the dot) against the same part of a mask.
bool matchPart(std::string_view mask, std::string_view name) {
    std::size_t n = 0;
    for (const char m : mask) {
        // What follows in this part of the mask is not looked at: A*B matches AXY.
        if (m == '*') return true;
        if (m == '?') {
            if (n < name.size()) ++n;
            continue;
        }
        if (n >= name.size() || upper(m) != upper(name[n])) return false;
        ++n;
    }
    return n == name.size();
}

// Splits at the last dot: A.B.C gives A.B and C. Without a dot the extension is empty, as it is
// for a name ending in one, so the mask "ONE." matches ONE.
std::pair<std::string_view, std::string_view> splitExtension(std::string_view name) {
    const auto dot = name.rfind(kDot);
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// LONGFILENAME.TEXT becomes LONGFILE.TEX. Without a dot the first 8 characters are kept, since
// npos is larger than 8; a dot with nothing after it is dropped.
std::string cutToEightThree(std::string_view name) {
    const auto dot = name.find(kDot);
    std::string cut(name.substr(0, std::min(dot, kDosBaseChars)));
    if (dot != std::string_view::npos && dot + 1 < name.size()) {
        cut += kDot;
        cut += name.substr(dot + 1, kDosExtensionChars);
    }
    return cut;
}

// Names only; a folder that cannot be listed has nothing to offer.
std::vector<std::string> listEntries(const std::string& directory) {
    std::vector<std::string> names;
    DIR* folder = ::opendir(directory.empty() ? "." : directory.c_str());
    if (folder == nullptr) return names;
    while (const dirent* entry = ::readdir(folder)) {
        // The name is copied at once, since the next readdir may overwrite the entry.
        if (!isDotOrDotDot(entry->d_name)) names.emplace_back(entry->d_name);
    }
    ::closedir(folder);
    return names;
}

bool fitsWanted(const std::string& path, std::string_view name, Wanted wanted) {
    struct stat status {};
    switch (wanted) {
        case Wanted::kAnyEntry:
            // lstat accepts a link whose target is missing. The other two cases follow links, so a
            // link to a folder counts as a folder.
            return ::lstat(path.c_str(), &status) == 0;
        case Wanted::kDirectory:
            return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
        case Wanted::kVisibleRegularFile:
            return !isHidden(name) && ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
    }
    return false;
}

// Names are compared before fits is called, so the disk is asked only about entries that match,
// and no further once one fits.
std::optional<std::string> pickMatching(std::string_view wanted,
                                        const std::vector<std::string>& entries, Matching matching,
                                        const std::function<bool(const std::string&)>& fits) {
    std::vector<std::string> matches;
    for (const std::string& entry : entries) {
        const bool match = matching == Matching::kMask ? matchesDosMask(wanted, entry)
                                                       : sameDosName(wanted, entry);
        if (match) matches.push_back(entry);
    }
    // readdir promises no order, so sorting makes the choice repeatable: of ART.TXT and art.txt,
    // the capitals come first.
    std::sort(matches.begin(), matches.end());
    if (matching == Matching::kName) {
        const auto exact = std::find(matches.begin(), matches.end(), wanted);
        if (exact != matches.end() && fits(*exact)) return *exact;
    }
    for (const std::string& match : matches) {
        if (fits(match)) return match;
    }
    return std::nullopt;
}

}  // namespace

bool hasDriveName(std::string_view name) {
    return name.size() >= 2 && upper(name[0]) >= 'A' && upper(name[0]) <= 'Z' && name[1] == ':';
}

bool hasWildcard(std::string_view component) {
    return component.find_first_of("*?") != std::string_view::npos;
}

DosPath splitDosPath(std::string_view name) {
    DosPath path;
    // A lone separator sets both flags and leaves no components.
    path.from_root = !name.empty() && isSeparator(name.front());
    path.names_directory = !name.empty() && isSeparator(name.back());
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !isSeparator(name[end])) ++end;
        if (end > start) path.components.emplace_back(name.substr(start, end - start));
        start = end + 1;
    }
    return path;
}

// "ART1.TXT   Editorial" gives itself and then ART1.TXT; the other two forms repeat these and are
// left out. LONGNAME1.TEXT gives itself and LONGNAME.TEX.
std::vector<std::string> componentCandidates(std::string_view component) {
    std::vector<std::string> candidates;
    const auto add = [&candidates](std::string candidate) {
        if (!candidate.empty() &&
            std::find(candidates.begin(), candidates.end(), candidate) == candidates.end()) {
            candidates.push_back(std::move(candidate));
        }
    };
    add(std::string(component));
    const auto last = component.find_last_not_of(kBlank);
    // A component of blanks alone gets length 0 here, and add leaves out the empty text.
    add(std::string(component.substr(0, last == std::string_view::npos ? 0 : last + 1)));
    const std::string_view up_to_blank = component.substr(0, component.find(kBlank));
    add(std::string(up_to_blank));
    add(cutToEightThree(up_to_blank));
    return candidates;
}

bool sameDosName(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal with three iterators reads b without knowing
    // where it ends.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return upper(x) == upper(y); });
}

bool matchesDosMask(std::string_view mask, std::string_view name) {
    const auto [mask_base, mask_extension] = splitExtension(mask);
    const auto [name_base, name_extension] = splitExtension(name);
    // *.* matches README, since a lone * accepts the empty extension, while *.TXT does not.
    return matchPart(mask_base, name_base) && matchPart(mask_extension, name_extension);
}

std::optional<std::string> pickEntry(std::string_view wanted,
                                     const std::vector<std::string>& entries,
                                     const std::function<bool(const std::string&)>& fits) {
    return pickMatching(wanted, entries, hasWildcard(wanted) ? Matching::kMask : Matching::kName,
                        fits);
}

std::string joinHostPath(const std::string& directory, std::string_view name) {
    if (directory.empty()) return std::string(name);
    if (directory.back() == '/') return directory + std::string(name);
    return directory + '/' + std::string(name);
}

std::optional<std::string> resolveComponent(const std::string& directory,
                                            std::string_view component, Wanted wanted) {
    // The system calls take C strings and would stop at the NUL, testing a shorter name than the
    // one given.
    if (component.find('\0') != std::string_view::npos) return std::nullopt;
    // Wildcards mean something only to a search; anywhere else they are plain characters.
    const Matching matching = wanted == Wanted::kVisibleRegularFile && hasWildcard(component)
                                  ? Matching::kMask
                                  : Matching::kName;
    const auto fits = [&directory, wanted](const std::string& name) {
        return fitsWanted(joinHostPath(directory, name), name, wanted);
    };
    // Filled at most once, then shared by the remaining candidates.
    std::optional<std::vector<std::string>> entries;
    for (const std::string& candidate : componentCandidates(component)) {
        // The exact name needs no listing of the folder, and it is the preferred match.
        if (matching == Matching::kName && fits(candidate)) return candidate;
        if (!entries) entries = listEntries(directory);
        // The case variants of one candidate are tried before the next candidate, so a full name
        // in another case wins over an exact match of its 8.3 cut.
        if (auto picked = pickMatching(candidate, *entries, matching, fits)) return picked;
    }
    return std::nullopt;
}

// With folder mag and file one.txt on the disk, MAG\ONE.TXT takes directory from "" to mag to
// mag/one.txt. parent stays one step behind and ends as mag.
HostPath hostPathForOpening(std::string_view name) {
    const DosPath dos_path = splitDosPath(name);
    std::string directory = dos_path.from_root ? "/" : "";
    std::string parent = directory;
    const std::size_t count = dos_path.components.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& component = dos_path.components[i];
        const bool last = i + 1 == count && !dos_path.names_directory;
        std::string host_name = component;
        if (!isDotOrDotDot(component)) {
            // A folder that is not one still resolves, so that the host reports a file on
            // the way rather than a missing folder.
            auto resolved = last ? resolveComponent(directory, component, Wanted::kAnyEntry)
                                 : resolveComponent(directory, component, Wanted::kDirectory);
            if (!resolved && !last) {
                resolved = resolveComponent(directory, component, Wanted::kAnyEntry);
            }
            // Below a missing folder nothing resolves, so the later components stay as given too.
            host_name = resolved.value_or(component);
        }
        parent = directory;
        directory = joinHostPath(directory, host_name);
    }
    // Only an empty name leaves the path empty here.
    if (directory.empty()) directory = ".";
    // A name that ends in a separator names a folder, never a file of that name.
    if (dos_path.names_directory && directory.back() != '/') directory += '/';
    return HostPath{directory, parent};
}

std::string findFirstMatch(std::string_view mask) {
    if (mask.find('\0') != std::string_view::npos || hasDriveName(mask)) return {};
    const DosPath dos_path = splitDosPath(mask);
    if (dos_path.components.empty() || dos_path.names_directory) return {};
    std::string directory = dos_path.from_root ? "/" : "";
    // Stops before the last component, which is searched for a file instead. Wildcards in the
    // earlier ones are plain characters, because resolveComponent is asked for a folder.
    for (std::size_t i = 0; i + 1 < dos_path.components.size(); ++i) {
        const std::string& component = dos_path.components[i];
        if (isDotOrDotDot(component)) {
            directory = joinHostPath(directory, component);
            continue;
        }
        const auto host_name = resolveComponent(directory, component, Wanted::kDirectory);
        if (!host_name) return {};
        directory = joinHostPath(directory, *host_name);
    }
    const std::string& last = dos_path.components.back();
    if (isDotOrDotDot(last)) return {};
    // Finding nothing becomes the empty text, which cannot be mistaken for a result, as no entry
    // has an empty name.
    return resolveComponent(directory, last, Wanted::kVisibleRegularFile).value_or("");
}

}  // namespace zelk::dos_names
