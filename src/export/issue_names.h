#pragma once

#include <set>
#include <string>
#include <string_view>

namespace zelk {

// The folders of a shelf's issues, one for each magazine in the order given, each named after
// the magazine's folder or archive: lower-case letters and digits, every other run of bytes a
// single "-", so the name is the same in a URL, on any file system and on any server. Two
// magazines whose names come out alike get "-2", "-3" after the second and later ones.
class IssueNames {
  public:
    // Names longer than this are cut: a folder's name stays well within any file system's limit
    // and a URL stays readable.
    static constexpr std::size_t kLongestName = 64;
    // The name of a magazine whose own name has no letter or digit.
    static constexpr std::string_view kUnnamed = "issue";

    IssueNames();

    // The folder of the next magazine, named by the host's path of it.
    std::string add(std::string_view magazine);

    // The magazine's name as the host gives it: the path's last part, without an archive's
    // ending, as UTF-8 to show.
    static std::string shownName(std::string_view magazine);
    // That name made safe, before it is made unique.
    static std::string safeName(std::string_view magazine);

  private:
    std::set<std::string> taken_;
};

}  // namespace zelk
