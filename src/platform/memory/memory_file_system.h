#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/dos_file_system.h"

namespace zelk {

// Files held in memory, for tests and fuzzing, found by the same DOS rules as on the host. A
// file is added by its path with / between folders ("MAG/ONE.TXT"); the folders on its way
// exist from then on. There is one tree: a name from the root and a name from the current
// folder both start at its top, and ".." there stays there, as at a host's root. Names are
// stored as they are and are UTF-8 when they are valid UTF-8, as on a Linux disk.
class MemoryFileSystem : public DosFileSystem {
  public:
    MemoryFileSystem() = default;

    void addFile(std::string path, std::string bytes);
    // Every open of this file fails with the error number.
    void failOpen(std::string path, int error_number);
    // Reads of this file fail with the error number once this many bytes were read.
    void failReadAfter(std::string path, std::size_t bytes, int error_number);
    // Closing this file fails with the error number; the handle is gone all the same, as a
    // host's descriptor is after a failed close.
    void failClose(std::string path, int error_number);

    int openFiles() const { return static_cast<int>(handles_.size()); }
    int opensSoFar() const { return opens_; }

    int read(FileHandle handle, std::span<std::uint8_t> buffer, std::size_t& bytes_read) override;
    int close(FileHandle handle) override;
    // A file's path from the top, after a "/": the tree has no links.
    std::string locationOf(FileHandle handle) override;

  protected:
    std::string rootFolder() override;
    std::string currentFolder() override;
    std::string hostFolder(std::string_view host_path) override;
    std::string enter(const std::string& folder, std::string_view host_name) override;
    void forEachEntry(const std::string& folder,
                      const std::function<void(FolderEntry)>& take) override;
    std::optional<EntryKind> kindOf(const std::string& folder, std::string_view host_name) override;
    int openResolved(const ResolvedName& name, FileHandle& handle) override;

  private:
    struct File {
        std::string bytes;
        int open_error = 0;
        std::size_t fail_read_after = std::string::npos;
        int read_error = 0;
        int close_error = 0;
    };
    struct Handle {
        const File* file;
        std::size_t position;
        std::string location;
    };

    // A file by its path, the folders on its way made when it is new.
    File& fileAt(const std::string& path);

    // A folder is named by its path from the top ("" is the top, "MAG/SUB" a folder inside);
    // each maps its entries' names to their kinds.
    std::map<std::string, std::map<std::string, EntryKind>> folders_ = {{"", {}}};
    std::map<std::string, File> files_;  // by path
    std::map<FileHandle, Handle> handles_;
    FileHandle next_handle_ = 5;
    int opens_ = 0;
};

}  // namespace zelk
