#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "core/files/file_system.h"

namespace zelk {

// What makes a folder a magazine folder, in one place for the prompt, the command line and the
// export: the catalogue is there.
class MagazineFolder {
  public:
    // Why a host path is no magazine folder.
    enum class Refusal {
        kNone,         // it is one
        kMissing,      // it names nothing; hostMessage() says why in the host's words
        kNotAFolder,   // a file that holds no archive, a device, a pipe
        kNoCatalogue,  // a folder or archive without the catalogue, and without one folder
                       // inside that holds it
    };

    // Whether the catalogue is in a magazine directory named the viewer's way: a plain prefix of
    // the catalogue's name, which is searched for by the DOS rules.
    static bool holdsCatalogue(FileSystem& files, std::string_view directory);

    // A folder or archive named by the host (on the command line, dropped on the display): the
    // path itself when the catalogue is there, else its one folder that holds one (an archive
    // packed with its top folder). Once adopted, the file system takes the path byte for byte.
    static MagazineFolder adopt(FileSystem& files, std::string_view host_path);

    bool adopted() const { return refusal_ == Refusal::kNone; }
    // The magazine directory, with a separator at its end; empty when refused.
    const std::string& directory() const { return directory_; }
    Refusal refusal() const { return refusal_; }
    const std::string& hostMessage() const { return host_message_; }

  private:
    MagazineFolder(Refusal refusal, std::string directory, std::string host_message)
        : refusal_(refusal),
          directory_(std::move(directory)),
          host_message_(std::move(host_message)) {}

    Refusal refusal_ = Refusal::kNone;
    std::string directory_;
    std::string host_message_;
};

}  // namespace zelk
