// The whole viewer over real folders: a pipe, a device or a file that is still being written is
// never waited for, and a visit that opens and prints every article leaves the magazine folder
// and the working folder exactly as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "core/errors/error_number.h"
#include "core/input/key_press.h"
#include "platform/memory/memory_platform.h"
#include "support/file_bytes.h"
#include "support/screen_reader.h"
#include "support/scripted_run.h"
#include "support/temp_folder.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;
using testing::Files;
using testing::ScriptedRun;
using testing::TempFolder;

// Far beyond any run here: a viewer still busy then is stuck on a file.
constexpr std::chrono::seconds kStuckAfter{30};
constexpr const char* kQuitLine = "[Q] - QUIT ZELK VIEWER";

const KeyPress kEnter = KeyPress::character(key::kEnter);

// Runs the viewer on a thread of its own and gives up the whole test program when it does not
// come back: a test that hangs would hold the suite up without saying why.
int runOrGiveUp(ScriptedRun& run) {
    auto finished = std::async(std::launch::async, [&run] { return run.run(); });
    if (finished.wait_for(kStuckAfter) != std::future_status::ready) {
        std::fprintf(stderr, "the viewer is stuck on a file\n");
        std::abort();
    }
    return finished.get();
}

TEST(HostFiles, APipeOrADeviceIsNeverWaitedFor) {
    struct Case {
        const char* name;
        void (*arrange)(const TempFolder& folder);
        bool catalogue_found;
        int exit_status;
    };
    const Case cases[] = {
        {"article is a pipe without a writer",
         [](const TempFolder& folder) {
             folder.writeFile("VIEW.DAT", "1\r\nPIPE.TXT   A pipe\r\n");
             folder.makeFifo("PIPE.TXT");
         },
         true, error::kAccessDenied},
        {"article is an endless device",
         [](const TempFolder& folder) {
             folder.writeFile("VIEW.DAT", "1\r\nZERO.TXT   Zeros\r\n");
             folder.makeLink("ZERO.TXT", "/dev/zero");
         },
         true, error::kAccessDenied},
        {"article is an empty device",
         [](const TempFolder& folder) {
             folder.writeFile("VIEW.DAT", "1\r\nNULL.TXT   Nothing\r\n");
             folder.makeLink("NULL.TXT", "/dev/null");
         },
         true, error::kAccessDenied},
        {"article is a folder",
         [](const TempFolder& folder) {
             folder.writeFile("VIEW.DAT", "1\r\nDIR.TXT    A folder\r\n");
             folder.makeFolder("DIR.TXT");
         },
         true, error::kAccessDenied},
        // A catalogue that is no normal file is not found, so the repair screen says so.
        {"catalogue is a pipe without a writer",
         [](const TempFolder& folder) { folder.makeFifo("VIEW.DAT"); }, false, 0},
        {"catalogue is an endless device",
         [](const TempFolder& folder) { folder.makeLink("VIEW.DAT", "/dev/zero"); }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        c.arrange(folder);
        ScriptedRun run(Files::kOnTheHost);
        run.toTheMenu(folder.path() + "/");
        run.enter();  // open the article, or leave the repair screen

        EXPECT_EQ(runOrGiveUp(run), c.exit_status) << run.report();
        EXPECT_EQ(run.platform().keysLeft(), 0u);
        EXPECT_EQ(run.openFiles(), 0);
        EXPECT_TRUE(run.platform().startStateRestored());
        const bool menu_shown = run.state().entry_count == 1.0f;
        EXPECT_EQ(menu_shown, c.catalogue_found);
    }
}

TEST(HostFiles, AnArticleBeingWrittenIsReadAsItStands) {
    TempFolder folder;
    folder.writeFile("VIEW.DAT", "1\r\nGROWING.TXT Still being written\r\n");
    constexpr int kLinesAtStart = 200;
    constexpr int kLinesAtMost = 200000;
    std::string start;
    for (int line = 1; line <= kLinesAtStart; ++line)
        start += "Line " + std::to_string(line) + "\r\n";
    folder.writeFile("GROWING.TXT", start);

    std::atomic<bool> stop{false};
    std::thread writer([&folder, &stop] {
        std::ofstream out(folder / "GROWING.TXT", std::ios::binary | std::ios::app);
        for (int line = kLinesAtStart + 1; line <= kLinesAtMost && !stop; ++line) {
            out << "Line " << line << "\r\n" << std::flush;
        }
    });

    ScriptedRun run(Files::kOnTheHost);
    run.closeWhenScriptDone().toTheMenu(folder.path() + "/");
    constexpr int kPagesTurned = 5;
    run.enter();  // open the article
    for (int page = 0; page < kPagesTurned; ++page) run.enter();
    const int status = runOrGiveUp(run);
    stop = true;
    writer.join();

    EXPECT_EQ(status, 0);
    EXPECT_EQ(run.openFiles(), 0);
    // The sixth page goes on where the fifth ended, while the file grows behind it.
    for (int row = 1; row <= kPageLines; ++row) {
        EXPECT_EQ(testing::rowTrimmed(run.screen(), row),
                  "Line " + std::to_string(kPagesTurned * kPageLines + row));
    }
}

// What a folder holds, as far as the viewer could change it: every entry's kind, size, bytes,
// permissions and the times of its last change. Reading may update access times; those are
// left out.
struct EntryPicture {
    fs::file_type type;
    std::uintmax_t size;
    unsigned mode;
    std::int64_t modified_ns;
    std::int64_t changed_ns;
    std::string bytes;
    bool operator==(const EntryPicture&) const = default;
};

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

std::map<std::string, EntryPicture> pictureOf(const fs::path& root) {
    std::map<std::string, EntryPicture> picture;
    const auto add = [&picture, &root](const fs::path& path) {
        struct stat status {};
        EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
        EntryPicture entry{
            fs::symlink_status(path).type(),       static_cast<std::uintmax_t>(status.st_size),
            static_cast<unsigned>(status.st_mode), nanoseconds(status.st_mtim),
            nanoseconds(status.st_ctim),           {}};
        if (S_ISREG(status.st_mode)) entry.bytes = testing::fileBytes(path);
        picture.emplace(fs::relative(path, root).string(), std::move(entry));
    };
    add(root);
    for (const auto& entry : fs::recursive_directory_iterator(root)) add(entry.path());
    return picture;
}

// Names every entry that appeared, disappeared or changed.
void expectSamePicture(const std::map<std::string, EntryPicture>& after,
                       const std::map<std::string, EntryPicture>& before) {
    for (const auto& [name, entry] : after) {
        const auto was = before.find(name);
        if (was == before.end()) {
            ADD_FAILURE() << "appeared: " << name;
        } else if (!(was->second == entry)) {
            ADD_FAILURE() << "changed: " << name;
        }
    }
    for (const auto& [name, entry] : before) {
        if (after.count(name) == 0) ADD_FAILURE() << "disappeared: " << name;
    }
}

// A reader who looks at the screen before each key: opens every entry of the menu in turn,
// prints the first page of each, pages to its end and quits.
class VisitingPlatform : public MemoryPlatform {
  public:
    explicit VisitingPlatform(int entries) : entries_left_(entries) {}

    // The keys are chosen by what the screen shows once it waits for one.
    KeyPress waitForKey() override {
        if (keysLeft() == 0) chooseKeys();
        return MemoryPlatform::waitForKey();
    }
    int articlesOpened() const { return opened_; }

  private:
    void chooseKeys() {
        if (testing::screenText(lastFrame()).find(kQuitLine) != std::string::npos) {
            if (entries_left_ == 0) {
                type(KeyPress::character(key::kSmallQ));
                return;
            }
            if (opened_ > 0) type(KeyPress::extended(scan::kDown));
            type(kEnter);
            ++opened_;
            --entries_left_;
            first_page_ = true;
            return;
        }
        if (first_page_) type(KeyPress::character(key::kCapitalP));
        first_page_ = false;
        type(kEnter);
    }

    int entries_left_;
    int opened_ = 0;
    bool first_page_ = false;
};

constexpr int kSampleEntries = 12;

fs::path copyOfTheSampleMagazine(const TempFolder& folder) {
    const fs::path copy = fs::path(folder.path()) / "magazine";
    fs::copy(fs::path(ZELK_SOURCE_DIR) / "examples" / "magazine", copy,
             fs::copy_options::recursive);
    return copy;
}

TEST(HostFiles, AVisitLeavesTheMagazineFolderAsItWas) {
    TempFolder folder;
    const fs::path magazine = copyOfTheSampleMagazine(folder);
    const auto before = pictureOf(folder.path());

    auto visiting = std::make_unique<VisitingPlatform>(kSampleEntries);
    const VisitingPlatform& platform = *visiting;
    ScriptedRun run(Files::kOnTheHost, std::move(visiting));
    run.toTheMenu(magazine.string() + "/");
    ASSERT_EQ(runOrGiveUp(run), 0) << run.report();
    ASSERT_EQ(platform.articlesOpened(), kSampleEntries);
    ASSERT_EQ(run.printer().pages().size(), static_cast<std::size_t>(kSampleEntries));
    ASSERT_EQ(run.openFiles(), 0);

    expectSamePicture(pictureOf(folder.path()), before);
}

// An empty typed line reads the magazine in the working folder. The run happens in a child
// process, so that only the child changes its working folder.
TEST(HostFiles, AVisitLeavesTheWorkingFolderAsItWas) {
    TempFolder folder;
    const fs::path magazine = copyOfTheSampleMagazine(folder);
    const auto before = pictureOf(folder.path());

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::chdir(magazine.c_str()) != 0) ::_exit(2);
        auto visiting = std::make_unique<VisitingPlatform>(kSampleEntries);
        const VisitingPlatform& platform = *visiting;
        ScriptedRun run(Files::kOnTheHost, std::move(visiting));
        run.toTheMenu("");
        const int status = run.run();
        const bool visited = status == 0 && platform.articlesOpened() == kSampleEntries &&
                             run.printer().pages().size() == kSampleEntries;
        ::_exit(visited ? 0 : 1);
    }
    int wait_status = 0;
    ASSERT_EQ(::waitpid(child, &wait_status, 0), child);
    ASSERT_TRUE(WIFEXITED(wait_status));
    EXPECT_EQ(WEXITSTATUS(wait_status), 0) << "the visit in the working folder went wrong";

    expectSamePicture(pictureOf(folder.path()), before);
}

}  // namespace
}  // namespace zelk
