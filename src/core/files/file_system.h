#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/files/folder_entry.h"

namespace zelk {

using FileHandle = int;

// What a host path names as it stands, for telling a reader why it is no magazine.
struct HostPathKind {
    std::optional<EntryKind> kind;  // nothing when the path names no entry
    std::string why_missing;        // then the host's own words for why
};

// The host's file services, as the text files need them. Failures come back as the viewer's
// error numbers (0 for success): the host adapter maps its own error codes onto them, so the
// core never sees errno.
class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // The name (without directory) of the first normal file matching a DOS-style mask, whose
    // last part may hold * and ?; empty when nothing matches or the search fails in any way.
    virtual std::string findFirst(std::string_view mask) = 0;
    [[nodiscard]] virtual int openForReading(std::string_view name, FileHandle& handle) = 0;
    // Reads up to buffer.size() bytes in order; 0 bytes read means the end of the file.
    [[nodiscard]] virtual int read(FileHandle handle, std::span<std::uint8_t> buffer,
                                   std::size_t& bytes_read) = 0;
    [[nodiscard]] virtual int close(FileHandle handle) = 0;

    // Names that begin with this text (as it stands, or with a to z upper-cased as the text
    // files hand names over) start in the host folder it names exactly: its bytes, any
    // length, no case change and no code page conversion. The rest of a name resolves below
    // it by the DOS rules. For a folder given on the command line or dropped on the window;
    // an empty text takes it back.
    virtual void setExactPrefix(std::string prefix) = 0;
    // How many leading bytes of a name that exact prefix takes (0 when it does not begin the
    // name). They are a host path, not a DOS name: the DOS checks of a name (no wildcards)
    // look only at the rest.
    virtual std::size_t exactPrefixLength(std::string_view /*name*/) const { return 0; }
    // The magazine directory for a host path taken exactly: the path itself, with a separator
    // added, when the catalogue is found there; else the one direct subfolder that holds it
    // (a folder packed with its top folder); else nothing.
    virtual std::optional<std::string> findMagazine(std::string_view host_path) = 0;
    // What a host path taken exactly names: a folder (an archive is one), another kind of
    // entry, or nothing. A file system that cannot tell calls every path a folder.
    virtual HostPathKind kindOfHostPath(std::string_view /*host_path*/) {
        return {EntryKind::kFolder, {}};
    }

    // Where an open file really lies, with every link, "." and ".." resolved: a host path, and
    // for a member of an archive the archive's path followed by the member's path inside it.
    // Empty when the host cannot tell. Two names of one file lie at one place, and a file lies
    // inside a folder when its place begins with the folder's.
    virtual std::string locationOf(FileHandle /*handle*/) { return {}; }
};

// Searches for one file name; never stops the program. Only the emptiness of the answer is
// used by the viewer.
inline std::string findFile(FileSystem& files, std::string_view mask) {
    return files.findFirst(mask);
}

}  // namespace zelk
