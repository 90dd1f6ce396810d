#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/files/folder_entry.h"

namespace zelk {

// What a host says of a name that names nothing, in its own words.
inline std::string noSuchEntryMessage() {
    return std::make_error_code(std::errc::no_such_file_or_directory).message();
}

// A file system's folders as the name rules walk them. A folder is named by a text that only
// its own file system reads (a host path, a place inside an archive); the rules pass it along
// and never look into it, so one walk serves every kind of folder.
class FolderTree {
  public:
    virtual ~FolderTree() = default;

    // Where a name that begins with a separator starts, and where any other name starts.
    virtual std::string rootFolder() = 0;
    virtual std::string currentFolder() = 0;
    // The folder a host path names as it stands: its bytes, no rules.
    virtual std::string hostFolder(std::string_view host_path) = 0;
    // The folder reached from a folder through the host name of one of its entries, or
    // through "." or "..". A name that is no folder there gives a folder that holds nothing,
    // so that opening below it fails the way the host fails.
    virtual std::string enter(const std::string& folder, std::string_view host_name) = 0;
    // Hands each entry of a folder to take, "." and ".." left out; none when the folder cannot
    // be listed. The rules keep only the few entries they may want, so that a folder of
    // thousands costs no copy of its listing. A regular file that is also a folder (an
    // archive) may be handed over as a regular file, since telling would mean reading every
    // file: the rules ask kindOf about each regular file they could take.
    virtual void forEachEntry(const std::string& folder,
                              const std::function<void(FolderEntry)>& take) = 0;
    // The kind of the entry of exactly this host name, found without listing the folder;
    // nothing when there is none.
    virtual std::optional<EntryKind> kindOf(const std::string& folder,
                                            std::string_view host_name) = 0;
    // Why kindOf found no entry of this name, in the host's own words, for a reader told why a
    // path they named is not there. A tree whose host has no more to say answers as a missing
    // entry.
    virtual std::string whyMissing(const std::string& /*folder*/, std::string_view /*host_name*/) {
        return noSuchEntryMessage();
    }
};

}  // namespace zelk
