#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelk::testing {

// A ZIP archive that a test makes with the archive library, as an archiver on Linux makes
// one: a name that is valid UTF-8 with bytes above 7Fh carries the UTF-8 flag, any other is
// stored as it is, which readers take for code page 437. Folders come from the member paths.
class ZipBuilder {
  public:
    enum class Method { kStored, kDeflated };

    void add(std::string name, std::string bytes, Method method = Method::kDeflated);
    // Writes the archive, an empty one too; false (with the failure added to the test) when
    // it could not be written.
    bool write(const std::string& path) const;

  private:
    struct Member {
        std::string name;
        std::string bytes;
        Method method;
    };
    std::vector<Member> members_;
};

}  // namespace zelk::testing
