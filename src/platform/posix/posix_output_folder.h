#pragma once

#include <memory>
#include <string>

#include "core/ports/output_folder.h"

namespace zelk {

// A folder of the Linux file system, reached through a descriptor of its own once opened, so
// that every name is looked up inside it. The folder's own name must not be a link, and no
// name inside it is followed when it is one. A name given with a trailing "/" or "/." names
// what it names without them: a link to a folder is refused in every spelling, although the
// system follows a link named so.
class PosixOutputFolder : public OutputFolder {
  public:
    explicit PosixOutputFolder(std::string path) : path_(std::move(path)) {}

    // The path without the trailing separators and "." parts that make the system follow a
    // link at its end; "/" and "." stay what they are.
    static std::string withoutTrailingParts(std::string path);
    PosixOutputFolder(const PosixOutputFolder&) = delete;
    PosixOutputFolder& operator=(const PosixOutputFolder&) = delete;
    ~PosixOutputFolder() override;

    const std::string& name() const override { return path_; }
    std::string open(Found& found) override;
    std::optional<std::string> readFile(std::string_view file, std::size_t limit) override;
    std::string removeFile(std::string_view file) override;
    std::string writeFile(std::string_view file, std::string_view bytes) override;
    std::string appendFile(std::string_view file, std::string_view bytes) override;
    std::string renameFile(std::string_view from, std::string_view to) override;
    std::unique_ptr<OutputFolder> folder(std::string_view name) override;
    std::string removeFolder(std::string_view name, bool& left) override;
    std::string removeTree(std::string_view name) override;

  private:
    // A folder inside the one open at the parent's descriptor.
    PosixOutputFolder(int parent_descriptor, std::string leaf, std::string path)
        : path_(std::move(path)), parent_descriptor_(parent_descriptor), leaf_(std::move(leaf)) {}

    std::string failure(std::string_view file, int host_error) const;
    std::string refusedName(std::string_view file) const;
    std::string writeAll(int descriptor, std::string_view file, std::string_view bytes) const;
    static std::string removeTreeAt(int parent, const std::string& name, const std::string& path,
                                    int depth);

    std::string path_;
    int descriptor_ = -1;
    // For a folder inside another: that folder's descriptor and the name there.
    int parent_descriptor_ = -1;
    std::string leaf_;
};

}  // namespace zelk
