#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace zelk::testing {

// A fresh folder under the system's temporary folder, removed with all it holds. Its name says
// what it was for, to tell a folder left behind by a killed test.
class TempFolder {
  public:
    explicit TempFolder(std::string_view purpose = "files") {
        std::string pattern =
            std::filesystem::temp_directory_path() / ("zelk-" + std::string(purpose) + "-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
            return;
        }
        path_ = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        // Give back what a test took away, or the folder could not be emptied.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
            if (!entry.is_symlink()) ::chmod(entry.path().c_str(), 0700);
        }
        std::filesystem::remove_all(path_, ignored);
    }

    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

    void writeFile(std::string_view name, std::string_view bytes) const {
        const std::string full = *this / name;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream out(full, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good()) << full;
    }
    void makeFolder(std::string_view name) const {
        std::filesystem::create_directories(*this / name);
    }
    void makeFifo(std::string_view name) const {
        ASSERT_EQ(::mkfifo((*this / name).c_str(), 0600), 0) << name;
    }
    void makeLink(std::string_view name, std::string_view target) const {
        std::filesystem::create_symlink(target, *this / name);
    }

  private:
    std::string path_;
};

}  // namespace zelk::testing
