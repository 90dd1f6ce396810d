#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/files/file_system.h"

namespace zelk {

// The magazine's files as the viewer reads them during an export: every name it asks for is
// looked up in the magazine's folder, and what it opens and closes is noted, so the export can
// tell the contents from an article's pages without looking at the screen.
class WatchedFiles : public FileSystem {
  public:
    // The folder is a plain prefix of every name, as the magazine directory typed at the
    // prompt is: "examples/magazine/", or empty for the top of the file system given.
    WatchedFiles(FileSystem& files, std::string folder)
        : files_(files), folder_(std::move(folder)) {}

    // Files opened so far, and those still open.
    int opens() const { return opens_; }
    int openFiles() const { return static_cast<int>(open_.size()); }
    // The name of the file opened last, as the viewer gave it (the folder left out), and where
    // that file really lies (FileSystem::locationOf).
    const std::string& lastOpened() const { return last_opened_; }
    const std::string& lastOpenedLocation() const { return last_opened_location_; }

    std::string findFirst(std::string_view mask) override;
    int openForReading(std::string_view name, FileHandle& handle) override;
    int read(FileHandle handle, std::span<std::uint8_t> buffer, std::size_t& bytes_read) override;
    int close(FileHandle handle) override;
    void setExactPrefix(std::string prefix) override { files_.setExactPrefix(std::move(prefix)); }
    std::optional<std::string> findMagazine(std::string_view host_path) override {
        return files_.findMagazine(host_path);
    }
    std::string locationOf(FileHandle handle) override { return files_.locationOf(handle); }

  private:
    FileSystem& files_;
    std::string folder_;
    int opens_ = 0;
    std::set<FileHandle> open_;
    std::string last_opened_;
    std::string last_opened_location_;
};

}  // namespace zelk
