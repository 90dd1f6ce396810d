#include "platform/posix/posix_file_system.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/errors/error_number.h"
#include "core/files/magazine_folder.h"
#include "support/read_all.h"
#include "support/temp_folder.h"
#include "support/with_folder.h"

namespace zelk {
namespace {

constexpr unsigned kHangLimit_seconds = 30;

// What a case puts into its folder before it asks for a name.
struct Setup {
    enum class Kind { kFile, kFolder, kFifo, kLink } kind;
    std::string path;
    std::string content;  // a link's target
};

Setup file(std::string path, std::string content) {
    return {Setup::Kind::kFile, std::move(path), std::move(content)};
}
Setup folder(std::string path) {
    return {Setup::Kind::kFolder, std::move(path), {}};
}
Setup fifo(std::string path) {
    return {Setup::Kind::kFifo, std::move(path), {}};
}
Setup link(std::string path, std::string target) {
    return {Setup::Kind::kLink, std::move(path), std::move(target)};
}

void build(const testing::TempFolder& temp, const std::vector<Setup>& setup) {
    for (const Setup& item : setup) {
        switch (item.kind) {
            case Setup::Kind::kFile:
                temp.writeFile(item.path, item.content);
                break;
            case Setup::Kind::kFolder:
                temp.makeFolder(item.path);
                break;
            case Setup::Kind::kFifo:
                temp.makeFifo(item.path);
                break;
            case Setup::Kind::kLink:
                temp.makeLink(item.path, item.content);
                break;
        }
    }
}

struct NameCase {
    const char* label;
    std::vector<Setup> setup;
    std::string name;
    std::string found;  // what the search answers
    int open_error;
    std::string content = {};  // of the file opened
};

// What only a host has: pipes, devices, links and limits of its own. The rules every file
// system shares are in name_cases_test.cpp.
TEST(PosixFileSystem, HostEntriesAndLimits) {
    std::string too_deep = "{T}";
    for (int i = 0; i < 2100; ++i) too_deep += "/a";
    const std::vector<NameCase> cases = {
        {"FIFO, without blocking", {fifo("pipe.txt")}, "{T}/PIPE.TXT", "", error::kAccessDenied},
        {"device", {}, "\\dev\\NULL", "", error::kAccessDenied},
        {"link to a file",
         {file("real.txt", "real"), link("view.dat", "real.txt")},
         "{T}/VIEW.DAT",
         "view.dat",
         0,
         "real"},
        {"link to a folder on the way",
         {file("real/view.dat", "real"), link("mag", "real")},
         "{T}/MAG/VIEW.DAT",
         "view.dat",
         0,
         "real"},
        {"link that leads nowhere",
         {link("view.dat", "gone")},
         "{T}/VIEW.DAT",
         "",
         error::kFileNotFound},
        {"link loop", {link("view.dat", "view.dat")}, "{T}/VIEW.DAT", "", error::kPathNotFound},
        {"empty folder named by a separator",
         {folder("mag")},
         "{T}/MAG/",
         "",
         error::kAccessDenied},
        {"component over the host's limit",
         {},
         "{T}/" + std::string(300, 'A'),
         "",
         error::kPathNotFound},
        {"path over the host's limit", {}, too_deep, "", error::kPathNotFound},
    };
    // A FIFO or device that blocked the open would hang here; end the run instead.
    ::alarm(kHangLimit_seconds);
    for (const NameCase& test : cases) {
        SCOPED_TRACE(test.label);
        testing::TempFolder temp;
        build(temp, test.setup);
        const std::string name = testing::withFolder(test.name, temp.path());
        PosixFileSystem files;
        EXPECT_EQ(files.findFirst(name), test.found);
        FileHandle handle = -1;
        EXPECT_EQ(files.openForReading(name, handle), test.open_error);
        if (test.open_error == 0) {
            EXPECT_EQ(testing::readAll(files, handle).bytes, test.content);
            EXPECT_EQ(files.close(handle), 0);
        }
        EXPECT_EQ(files.openFiles(), 0);
    }
    ::alarm(0);
}

// Cutting a name at 255 characters could open a different file from the one named.
TEST(PosixFileSystem, LongNamesAreNeverCut) {
    testing::TempFolder temp;
    const std::size_t kOldLimit = 255;
    const std::string short_name(kOldLimit - temp.path().size() - 1, 'f');
    temp.writeFile(short_name, "the wrong file");
    const std::string named = temp / short_name + "X";
    ASSERT_EQ((temp / short_name).size(), kOldLimit);
    PosixFileSystem files;
    EXPECT_EQ(files.findFirst(named), "");
    FileHandle handle = -1;
    EXPECT_EQ(files.openForReading(named, handle), error::kFileNotFound);
    temp.writeFile(short_name + "x", "the right file");
    EXPECT_EQ(files.findFirst(named), short_name + "x");
    ASSERT_EQ(files.openForReading(named, handle), 0);
    EXPECT_EQ(testing::readAll(files, handle).bytes, "the right file");
    EXPECT_EQ(files.close(handle), 0);
}

class CurrentFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(temp_.path());
    }
    void TearDown() override { std::filesystem::current_path(previous_); }

    testing::TempFolder temp_;
    std::filesystem::path previous_;
};

TEST_F(CurrentFolder, EmptyMagazineFolderIsTheCurrentFolder) {
    temp_.writeFile("view.dat", "here");
    PosixFileSystem files;
    for (const char* name : {"VIEW.DAT", ".\\VIEW.DAT", "./view.dat"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(files.findFirst(name), "view.dat");
        FileHandle handle = -1;
        ASSERT_EQ(files.openForReading(name, handle), 0);
        EXPECT_EQ(testing::readAll(files, handle).bytes, "here");
        EXPECT_EQ(files.close(handle), 0);
    }
    EXPECT_EQ(files.findFirst(""), "");
    EXPECT_EQ(files.findFirst("*.*"), "view.dat");
    FileHandle handle = -1;
    EXPECT_EQ(files.openForReading("\\", handle), error::kAccessDenied);
}

TEST(PosixFileSystem, UnreadableFileIsAccessDenied) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads a file whatever its mode says";
    }
    testing::TempFolder temp;
    temp.writeFile("locked.txt", "secret");
    ASSERT_EQ(::chmod((temp / "locked.txt").c_str(), 0), 0);
    PosixFileSystem files;
    EXPECT_EQ(files.findFirst(temp / "LOCKED.TXT"), "locked.txt");
    FileHandle handle = -1;
    EXPECT_EQ(files.openForReading(temp / "LOCKED.TXT", handle), error::kAccessDenied);
}

struct NoDescriptorResult {
    int opened = -1;  // stays so when the limit could not be lowered
    std::string found;
};

// Opens and searches while the limit leaves no descriptor free. UBSan checks the object behind
// a virtual call with a pipe of its own, which it cannot create then, and would report a valid
// object as having no type: this function is exempt, and one open and search beforehand leave
// the calls inside the file system checked once already, which the sanitizer remembers.
__attribute__((no_sanitize("vptr"))) NoDescriptorResult useWithNoDescriptorLeft(
    PosixFileSystem& files, const testing::TempFolder& temp) {
    FileHandle warm_up = -1;
    if (files.openForReading(temp / "A.TXT", warm_up) != 0 || files.close(warm_up) != 0) return {};
    if (files.findFirst(temp / "A.TXT").empty()) return {};
    // The lowest free descriptor as the limit leaves none to open.
    const int lowest_free = ::dup(0);
    if (lowest_free < 0) return {};
    ::close(lowest_free);
    rlimit saved{};
    if (::getrlimit(RLIMIT_NOFILE, &saved) != 0) return {};
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(lowest_free);
    if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) return {};
    NoDescriptorResult result;
    FileHandle handle = -1;
    result.opened = files.openForReading(temp / "a.txt", handle);
    result.found = files.findFirst(temp / "A.TXT");
    ::setrlimit(RLIMIT_NOFILE, &saved);
    return result;
}

TEST(PosixFileSystem, NoDescriptorLeftIsTooManyFiles) {
    testing::TempFolder temp;
    temp.writeFile("a.txt", "a");
    PosixFileSystem files;
    const NoDescriptorResult result = useWithNoDescriptorLeft(files, temp);
    EXPECT_EQ(result.opened, error::kTooManyFiles);
    EXPECT_EQ(result.found, "");
}

TEST(PosixFileSystem, ReadsAndClosesOnlyOpenHandles) {
    testing::TempFolder temp;
    const std::string bytes(PosixFileSystem::kBufferBytes * 3 + 17, 'z');
    temp.writeFile("big.txt", bytes);
    PosixFileSystem files;
    FileHandle handle = -1;
    ASSERT_EQ(files.openForReading(temp / "BIG.TXT", handle), 0);
    // Requests larger than the buffer are filled whole.
    std::vector<std::uint8_t> large(PosixFileSystem::kBufferBytes * 2 + 5);
    std::size_t got = 0;
    ASSERT_EQ(files.read(handle, large, got), 0);
    EXPECT_EQ(got, large.size());
    EXPECT_EQ(testing::readAll(files, handle).bytes.size(), bytes.size() - large.size());
    EXPECT_EQ(files.read(handle, large, got), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(files.close(handle), 0);
    EXPECT_EQ(files.close(handle), error::kBadFileHandle);
    EXPECT_EQ(files.read(handle, large, got), error::kBadFileHandle);
}

// A path refused as the magazine is refused in the disk's own words: through a file, the host
// says that it is no directory.
TEST(PosixFileSystem, APathThroughAFileIsRefusedInTheHostsWords) {
    testing::TempFolder temp;
    temp.writeFile("plain.txt", "text\r\n");
    PosixFileSystem files;
    const MagazineFolder through_file = MagazineFolder::adopt(files, temp / "plain.txt/Mag");
    EXPECT_EQ(through_file.refusal(), MagazineFolder::Refusal::kMissing);
    EXPECT_EQ(through_file.hostMessage(), "Not a directory");
}

}  // namespace
}  // namespace zelk
