#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// DOS-style names on a case-sensitive host. The viewer upper-cases every name it opens and
// the catalogues were written for DOS, so a name is matched here one component at a time
// against the entries that really exist, the way DOS would have found the file.
namespace zelk::dos_names {

// A name cut at its separators (both \ and /).
struct DosPath {
    bool from_root = false;               // began with a separator
    std::vector<std::string> components;  // empty components left out
    bool names_directory = false;         // ended with a separator
};

// What a component has to be to match.
enum class Wanted {
    kDirectory,
    kAnyEntry,
    kVisibleRegularFile,  // what a search counts: no folders, devices, pipes, dot-files
};

// The host path for opening a name, and the folder it lies in ("" is the current folder).
struct HostPath {
    std::string path;
    std::string directory;
};

// "A:", "d:\MAG\": a drive, which this host has not.
bool hasDriveName(std::string_view name);
bool hasWildcard(std::string_view component);
DosPath splitDosPath(std::string_view name);

// The forms a component is tried in, in order, without repeats: as it stands, without its
// trailing blanks, up to its first blank, and cut to 8.3 (8 characters, then the
// extension's first 3). A catalogue entry such as "ART1.TXT   Editorial" names ART1.TXT.
std::vector<std::string> componentCandidates(std::string_view component);

// Equal but for the case of the ASCII letters.
bool sameDosName(std::string_view a, std::string_view b);

// DOS wildcard matching of one name, letters without case: the name and the mask are split
// at their last dot; * takes the rest of its part, ? one character or none at the part's end.
// "*" matches only names without an extension, "*.*" every name.
bool matchesDosMask(std::string_view mask, std::string_view name);

// Among the entries of a folder, the one a wanted name (or mask) matches: an exact match
// when it exists and fits, else the first fitting case variant in byte order.
// A wanted name with a wildcard is a mask.
std::optional<std::string> pickEntry(std::string_view wanted,
                                     const std::vector<std::string>& entries,
                                     const std::function<bool(const std::string&)>& fits);

// The host's name of one component in a folder ("" is the current folder), or nothing.
std::optional<std::string> resolveComponent(const std::string& directory,
                                            std::string_view component, Wanted wanted);

// The host path for opening a name without a drive or a NUL byte. A component that matches
// nothing is kept as given, so the host's own error (missing, too long) speaks for it.
HostPath hostPathForOpening(std::string_view name);

// The host's name (without folder) of the first visible regular file a search mask finds,
// or the empty text. Wildcards count only in the last component.
std::string findFirstMatch(std::string_view mask);

// The folder and name joined the host's way.
std::string joinHostPath(const std::string& directory, std::string_view name);

}  // namespace zelk::dos_names
