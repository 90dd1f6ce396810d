#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/dos_name.h"
#include "core/files/file_system.h"
#include "core/files/folder_tree.h"

namespace zelk {

// Where a name for opening led.
struct ResolvedName {
    std::string folder;  // the folder its last part lies in, as the tree names it
    // The last part's host name; the part as given when nothing matched, so that the host's
    // own answer (missing, too long) speaks for it; empty when the name is a folder alone.
    std::string name;
    bool names_folder = false;  // it ended with a separator: a folder, never a file
};

// A DOS-style name walked through a file system's folders one component at a time, by the
// rules of dos_name.h: a folder on the way is looked for among folders first, then among all
// entries; wildcards count only in the last component of a search.
class DosPathWalk {
  public:
    explicit DosPathWalk(FolderTree& tree) : tree_(tree) {}

    // Names that begin with this text, as it stands or with a to z upper-cased as the viewer
    // hands names over, start in the host folder it names exactly (any bytes, any length, no
    // rules), and only the rest resolves by the rules below it. The rest must be empty or
    // begin with a separator, unless the text ends with one. An empty text takes it back.
    void setExactPrefix(std::string prefix);
    // How many leading bytes of a name the exact prefix takes: 0 when it does not begin the
    // name. Those bytes are a host path, not a DOS name, so no DOS check of a name (wildcards)
    // applies to them.
    std::size_t exactPrefixLength(std::string_view name) const;

    // Where a name without a NUL inside leads for opening; nothing when it names a drive.
    std::optional<ResolvedName> resolve(std::string_view name);
    // The host name of the first visible regular file a search mask finds, or the empty text.
    std::string findFirst(std::string_view mask);
    // The magazine folder for a host path taken exactly: the path itself (a separator added)
    // when the catalogue is found there, else its one direct subfolder that holds one, else
    // nothing. A folder packed with its top folder is found so.
    std::optional<std::string> findMagazine(std::string_view host_path);
    // What a host path taken exactly names, asked of the folder that holds it, so that a path
    // through an archive is answered by the archive.
    HostPathKind kindOfHostPath(std::string_view host_path);

  private:
    enum class Wanted {
        kFolder,
        kAnyEntry,
        kVisibleFile,  // what a search counts: no folders, devices, pipes, hidden names
    };
    struct Named {
        FolderEntry entry;
        bool settled = false;  // its kind asked of the tree by its name, not as listed
    };
    // The entries of one folder that some form of one component names, collected in one pass
    // over the folder when first needed.
    struct Listing {
        const std::string& folder;
        std::optional<std::vector<Named>> named;
    };
    struct Start {
        std::string folder;
        dos_name::DosPath path;
    };

    std::optional<Start> start(std::string_view name);
    std::optional<FolderEntry> pick(Listing& listing, std::string_view component, Wanted wanted);
    // A folder on the way: among folders first, then any entry.
    std::optional<FolderEntry> pickOnTheWay(const std::string& folder, std::string_view component);
    bool holdsCatalogue(const std::string& folder);

    FolderTree& tree_;
    std::string prefix_;
    std::string upper_case_prefix_;
};

}  // namespace zelk
