#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zelk {

// A folder the program writes into and never out of. Every name is one plain component: no
// separator, not "." or "..", no NUL; any other name is refused. A file is always made anew,
// so nothing that stood at its name before (a link to elsewhere, a file with other names) is
// written through. Each operation returns an empty text on success, else what went wrong, in
// the host's words.
class OutputFolder {
  public:
    enum class Found { kMade, kEmpty, kHoldsFiles };

    virtual ~OutputFolder() = default;

    // The folder's name as the person gave it, for messages.
    virtual const std::string& name() const = 0;
    // Makes the folder when nothing stands at its name, else opens it; refuses anything that
    // is not a folder of its own (a file, a link to a folder).
    virtual std::string open(Found& found) = 0;
    // The bytes of a file of the folder, up to the limit; empty when there is no such file.
    virtual std::optional<std::string> readFile(std::string_view file, std::size_t limit) = 0;
    // Removes the name from the folder, never what a link names; no such name is no error.
    virtual std::string removeFile(std::string_view file) = 0;
    // Makes the file anew with these bytes.
    virtual std::string writeFile(std::string_view file, std::string_view bytes) = 0;
    // Adds the bytes at the end of a file that writeFile made.
    virtual std::string appendFile(std::string_view file, std::string_view bytes) = 0;
    // Gives a file of the folder another name, in one step: whatever stood at the new name
    // (a file, a link) is replaced, never written through.
    virtual std::string renameFile(std::string_view from, std::string_view to) = 0;

    // A folder inside this one, by a plain name, under the same rules: opening it makes it when
    // nothing stands at its name. It reaches its files through this folder, which must outlive
    // it. Nothing where the host makes no folders inside.
    virtual std::unique_ptr<OutputFolder> folder(std::string_view /*name*/) { return nullptr; }
    // Removes a folder inside that is empty; one that still holds files stays, and says so in
    // `left`. No such name is no error.
    virtual std::string removeFolder(std::string_view name, bool& left) {
        left = true;
        return std::string(name) + ": no folders are made here";
    }
    // Removes a folder inside with all it holds, never following a link: for a folder that is
    // wholly the program's own. A file or link at the name is removed itself.
    virtual std::string removeTree(std::string_view name) {
        return std::string(name) + ": no folders are made here";
    }
};

}  // namespace zelk
