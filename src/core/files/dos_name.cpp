/*
 * Compares DOS-style names with folder entries as pure text work: nothing here asks a file system
 * or keeps state between calls. A path is split into components and a component into the forms
 * worth trying; a form is then held against an entry, as a plain name or as a mask. Both
 * comparisons fold case through the same helper, first over the host bytes and then, where the
 * entry has one, over its code page 437 name.
 */
#include "core/files/dos_name.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zelk::dos_name {

namespace {

constexpr std::size_t kDosBaseChars = 8;
constexpr std::size_t kDosExtensionChars = 3;
constexpr char kBlank = ' ';
constexpr char kDot = '.';
constexpr char kDriveColon = ':';
constexpr std::string_view kWildcards = "*?";
constexpr char kAnyRest = '*';
constexpr char kAnyOne = '?';

// The accented letters of code page 437 that it has in both cases, small then capital:
// c cedilla, u and a and o with diaeresis, e acute, a ring, ae and n tilde.
constexpr std::array<std::pair<unsigned char, unsigned char>, 8> kCp437Cases = {{
    {0x87, 0x80},
    {0x81, 0x9A},
    {0x82, 0x90},
    {0x84, 0x8E},
    {0x86, 0x8F},
    {0x91, 0x92},
    {0x94, 0x99},
    {0xA4, 0xA5},
}};

char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// In UTF-8 the bytes from 0x80 up are pieces of characters, so the table is applied only to names
// known to be in code page 437.
char upper(char c, Letters letters) {
    if (letters == Letters::kCodePage437) {
        // Where char is signed, 0x87 would be a negative number and equal nothing in the table
        // without this cast.
        const auto byte = static_cast<unsigned char>(c);
        for (const auto& [small, capital] : kCp437Cases) {
            if (byte == small) return static_cast<char>(capital);
        }
    }
    return upperAscii(c);
}

// One part of a name (before or after the dot) against the same part of a mask.
bool matchPart(std::string_view mask, std::string_view name, Letters letters) {
    std::size_t n = 0;
    for (const char m : mask) {
        // Mask text behind the * in the same part is never looked at: "A*B" matches "AXC".
        if (m == kAnyRest) return true;
        if (m == kAnyOne) {
            if (n < name.size()) ++n;
            continue;
        }
        if (n >= name.size() || upper(m, letters) != upper(name[n], letters)) return false;
        ++n;
    }
    return n == name.size();
}

// A name without a dot splits like one whose only dot ends it, so the mask "README." finds
// "README".
std::pair<std::string_view, std::string_view> splitExtension(std::string_view name) {
    const auto dot = name.rfind(kDot);
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

std::string cutToEightThree(std::string_view name) {
    // The first dot counts here, not the last as in splitExtension. "EDITORIAL.TEXT" becomes
    // "EDITORIA.TEX", and "ART1." loses its dot.
    const auto dot = name.find(kDot);
    std::string cut(name.substr(0, std::min(dot, kDosBaseChars)));
    if (dot != std::string_view::npos && dot + 1 < name.size()) {
        cut += kDot;
        cut += name.substr(dot + 1, kDosExtensionChars);
    }
    return cut;
}

}  // namespace

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

bool hasDriveName(std::string_view name) {
    return name.size() >= 2 && upperAscii(name[0]) >= 'A' && upperAscii(name[0]) <= 'Z' &&
           name[1] == kDriveColon;
}

bool hasWildcard(std::string_view name) {
    return name.find_first_of(kWildcards) != std::string_view::npos;
}

bool isDotOrDotDot(std::string_view component) {
    return component == "." || component == "..";
}

DosPath splitPath(std::string_view name) {
    DosPath path;
    path.from_root = !name.empty() && isSeparator(name.front());
    path.names_folder = !name.empty() && isSeparator(name.back());
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !isSeparator(name[end])) ++end;
        // Neighbouring separators leave end equal to start and add nothing: "\MAG\\ART.TXT" gives
        // MAG and ART.TXT.
        if (end > start) path.components.emplace_back(name.substr(start, end - start));
        start = end + 1;
    }
    return path;
}

std::string upperCaseAtoZ(std::string_view name) {
    std::string upper_case(name);
    for (char& c : upper_case) c = upperAscii(c);
    return upper_case;
}

std::vector<std::string> candidates(std::string_view component) {
    std::vector<std::string> forms;
    const auto add = [&forms](std::string form) {
        if (!form.empty() && std::find(forms.begin(), forms.end(), form) == forms.end()) {
            forms.push_back(std::move(form));
        }
    };
    // "ART1.TXT   Editorial" yields two forms, the whole text and "ART1.TXT", as the other two are
    // repeats. A component of blanks alone yields only itself.
    add(std::string(component));
    const auto last = component.find_last_not_of(kBlank);
    add(std::string(component.substr(0, last == std::string_view::npos ? 0 : last + 1)));
    const std::string_view up_to_blank = component.substr(0, component.find(kBlank));
    add(std::string(up_to_blank));
    add(cutToEightThree(up_to_blank));
    return forms;
}

bool sameName(std::string_view a, std::string_view b, Letters letters) {
    // The sizes must be compared first: std::equal is given no end for b and would read past a
    // shorter one.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [letters](char x, char y) { return upper(x, letters) == upper(y, letters); });
}

bool matchesMask(std::string_view mask, std::string_view name, Letters letters) {
    const auto [mask_base, mask_extension] = splitExtension(mask);
    const auto [name_base, name_extension] = splitExtension(name);
    return matchPart(mask_base, name_base, letters) &&
           matchPart(mask_extension, name_extension, letters);
}

bool namesEntry(std::string_view wanted, const FolderEntry& entry) {
    return sameName(wanted, entry.host_name, Letters::kAscii) ||
           (entry.cp437_name && sameName(wanted, *entry.cp437_name, Letters::kCodePage437));
}

bool maskMatchesEntry(std::string_view mask, const FolderEntry& entry) {
    return matchesMask(mask, entry.host_name, Letters::kAscii) ||
           (entry.cp437_name && matchesMask(mask, *entry.cp437_name, Letters::kCodePage437));
}

bool isExactly(std::string_view wanted, const FolderEntry& entry) {
    return wanted == entry.host_name || (entry.cp437_name && wanted == *entry.cp437_name);
}

bool isHidden(const FolderEntry& entry) {
    return !entry.host_name.empty() && entry.host_name.front() == kDot;
}

}  // namespace zelk::dos_name
