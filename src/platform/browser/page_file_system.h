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
    int read(FileHandle handle, std::span<std::uint8_t> buffer, std::size_t& bytes_read) override;
    int close(FileHandle handle) override;

  protected:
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
};

}  // namespace zelk
