#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/files/folder_entry.h"

// How a DOS-style name picks an entry of a folder. The viewer upper-cases every name it opens
// and the catalogues were written for DOS, while a host's names may differ in case, run past
// 8.3 or be stored in UTF-8; these rules find what DOS would have found. Every file system
// resolves names through them (see DosPathWalk), so they exist once.
namespace zelk::dos_name {

// A name cut at its separators (both \ and /).
struct DosPath {
    bool from_root = false;               // began with a separator
    std::vector<std::string> components;  // empty components left out
    bool names_folder = false;            // ended with a separator
};

bool isSeparator(char c);
// "A:", "d:\MAG\": a drive, which names nothing here.
bool hasDriveName(std::string_view name);
bool hasWildcard(std::string_view name);
bool isDotOrDotDot(std::string_view component);
DosPath splitPath(std::string_view name);

// Letters a to z in upper case, every other byte as it is: what the viewer does to a name
// before any file system sees it.
std::string upperCaseAtoZ(std::string_view name);

// The forms a component is tried in, in order, without repeats: as it stands, without its
// trailing blanks, up to its first blank, and cut to 8.3 (8 characters, then the extension's
// first 3). A catalogue entry such as "ART1.TXT   Editorial" names ART1.TXT.
std::vector<std::string> candidates(std::string_view component);

// Which letters compare without their case: ASCII ones only (a host's raw bytes), or also the
// accented letters that code page 437 has in both cases (a name in code page 437).
enum class Letters { kAscii, kCodePage437 };

bool sameName(std::string_view a, std::string_view b, Letters letters);

// DOS wildcard matching of one name: the name and the mask are split at their last dot; * takes
// the rest of its part, ? one character or none at the part's end. "*" matches only names
// without an extension, "*.*" every name.
bool matchesMask(std::string_view mask, std::string_view name, Letters letters);

// Whether an entry answers to a wanted name: its host bytes equal but for the case of ASCII
// letters, or its code page 437 name equal but for the case of the letters the code page has
// in both cases. Names that are not valid UTF-8 match by their bytes alone.
bool namesEntry(std::string_view wanted, const FolderEntry& entry);
// The same for a mask with wildcards.
bool maskMatchesEntry(std::string_view mask, const FolderEntry& entry);
// The wanted name is one of the entry's names exactly, byte for byte.
bool isExactly(std::string_view wanted, const FolderEntry& entry);
// A name that starts with a dot, which a search passes over as DOS passed over hidden files.
bool isHidden(const FolderEntry& entry);

}  // namespace zelk::dos_name
