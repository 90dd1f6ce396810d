#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory/memory_file_system.h"

namespace zelk {

// The magazine as the page holds it, found by the same DOS rules as on a disk: files handed
// over whole (a folder from the site or the reader), and the members of a ZIP archive, which
// stay with the page and are read from it, inflated as the viewer reads them, never before.
class PageFileSystem : public MemoryFileSystem {
  public:
    // A member the page numbered so; its bytes are asked of the page when a read needs them.
    void addMember(std::string path, int member);
    // Names that do not begin with a separator start in this folder: the magazine the page
    // serves, so that an empty line at the prompt opens it, as the folder a program is started
    // in does. The folder the path names becomes current when it holds the catalogue, or else
    // its one folder that does (a folder packed with its top folder): true then. Any other path
    // leaves the current folder as it was.
    bool setCurrentFolder(std::string_view path);

    int read(FileHandle handle, std::span<std::uint8_t> buffer, std::size_t& bytes_read) override;
    int close(FileHandle handle) override;

  protected:
    std::string currentFolder() override { return current_folder_; }
    int openResolved(const ResolvedName& name, FileHandle& handle) override;

  private:
    // The page is asked for this much at a time: a read returns to the page's event loop, and
    // the text reader takes 128 bytes a read.
    static constexpr std::size_t kReadAheadBytes = 16384;

    struct OpenMember {
        std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(kReadAheadBytes);
        std::size_t filled = 0;
        std::size_t position = 0;
    };

    std::map<std::string, int> members_;  // by path
    std::map<FileHandle, OpenMember> open_members_;
    std::string current_folder_;
};

}  // namespace zelk
