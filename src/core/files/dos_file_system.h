#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/files/dos_path_walk.h"
#include "core/files/file_system.h"
#include "core/files/folder_tree.h"

namespace zelk {

// A file system whose names are found by the DOS rules. A host implements only its folders
// (FolderTree) and opening a resolved name, reading and closing; the search, the checks of a
// name and the walk to it are the same for every host, so a test on one tests them all.
class DosFileSystem : public FileSystem, protected FolderTree {
  public:
    DosFileSystem(const DosFileSystem&) = delete;
    DosFileSystem& operator=(const DosFileSystem&) = delete;

    std::string findFirst(std::string_view mask) final;
    int openForReading(std::string_view name, FileHandle& handle) final;
    void setExactPrefix(std::string prefix) final;
    std::size_t exactPrefixLength(std::string_view name) const final;
    std::optional<std::string> findMagazine(std::string_view host_path) final;
    HostPathKind kindOfHostPath(std::string_view host_path) final;

  protected:
    DosFileSystem() : walk_(*this) {}
    ~DosFileSystem() override = default;

    // Opens what a name led to. A part that matched nothing arrives as it was given, and the
    // host answers for it with its own error.
    [[nodiscard]] virtual int openResolved(const ResolvedName& name, FileHandle& handle) = 0;

  private:
    DosPathWalk walk_;
};

}  // namespace zelk
