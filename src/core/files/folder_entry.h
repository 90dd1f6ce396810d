#pragma once

#include <optional>
#include <string>

namespace zelk {

// What an entry of a folder is, as far as the name rules care.
enum class EntryKind { kFolder, kRegularFile, kOther };

// One entry of a folder as a file system lists it: its name as the host stores it, by which
// the file system reaches it again, and the same name in code page 437 when it has one, which
// is what a name typed on the PC keyboard or written in a catalogue can match by its letters.
struct FolderEntry {
    std::string host_name;
    // Nothing when the name has no code page 437 form, and for a plain ASCII name, whose
    // bytes are its code page 437 form already.
    std::optional<std::string> cp437_name;
    EntryKind kind = EntryKind::kOther;

    // A host name that is meant as UTF-8 (a disk's names, an archive member flagged so): its
    // code page 437 form when it is valid UTF-8 of characters the code page has; otherwise it
    // matches by its bytes alone.
    static FolderEntry withUtf8Name(std::string host_name, EntryKind kind);
    // A host name stored in code page 437 already (an archive member without the UTF-8 flag).
    static FolderEntry withCp437Name(std::string host_name, EntryKind kind);
};

}  // namespace zelk
