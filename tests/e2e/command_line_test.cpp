// The command line of the real program: a magazine named there, a folder or a ZIP archive,
// opens straight after the title in a real window; the options and the mistakes answer on
// the terminal, and a mistake opens no window.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/screen_reader.h"
#include "support/temp_folder.h"
#include "viewer_screens.h"
#include "window_session.h"
#include "x_session.h"

namespace zelk::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const fs::path kSample = fs::path(kSourceDir) / "examples/magazine";
// The first entry of the sample's catalogue and the first line of its article.
const std::string kFirstEntry = "EDITOR.TXT";
const std::string kFirstArticleLine = "Welcome to ZELK";

// The sample magazine unpacked into a folder.
void copySample(const fs::path& folder) {
    fs::create_directories(folder);
    for (const auto& file : fs::directory_iterator(kSample)) {
        fs::copy_file(file.path(), folder / file.path().filename());
    }
}

// A shell command run in a folder; true when it ends with status 0.
bool runIn(const fs::path& folder, const std::string& command) {
    return std::system(("cd '" + folder.string() + "' && " + command).c_str()) == 0;
}

// No display at all: a viewer that opened a window would stop with error 5.
const std::map<std::string, std::string> kNoDisplay = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};

struct MagazineCase {
    const char* label;
    std::string argument;  // under the test's folder
    bool through_archive = false;
};

// Whether the running process has the archive library mapped: it is loaded only once a file
// turns out to hold an archive.
bool mapsArchiveLibrary(pid_t pid) {
    const std::string text = fileBytes("/proc/" + std::to_string(pid) + "/maps");
    return text.find("/libzip.so") != std::string::npos;
}

void PrintTo(const MagazineCase& test, std::ostream* out) {
    *out << test.argument;
}

class NamedMagazine : public ::testing::TestWithParam<MagazineCase> {
  protected:
    // Every kind of magazine the cases name, side by side.
    void SetUp() override {
        const fs::path top = temp_.path();
        copySample(top / "Zelk");
        ASSERT_TRUE(runIn(kSourceDir,
                          "scripts/make-zip.sh '" + (top / "ZELK.ZIP").string() + "' >/dev/null"));
        copySample(top / "packing" / "Zelk Issue 1");
        ASSERT_TRUE(runIn(top / "packing", "zip -qr ../top.zip 'Zelk Issue 1'"));
        copySample(top / "Téléchargements" / "Für Lehrer");
        copySample(top / "Wild*Mag?");
    }

    TempFolder temp_;
};

TEST_P(NamedMagazine, OpensAfterTheTitleWithoutThePrompt) {
    WindowSession session({.arguments = {temp_ / GetParam().argument}, .folder = temp_.path()});
    if (!session.hasDisplay()) GTEST_SKIP() << kNoXvfb;
    ASSERT_TRUE(session.open(WindowSession::Until::kTitle));
    WindowDriver& window = session.window();
    ChildProcess& viewer = session.viewer();
    window.key("Return");
    ASSERT_TRUE(window.waitFor([](const Framebuffer& frame) {
        return rowTrimmed(frame, 1).starts_with(kFirstEntry) && quitLineRow(frame) > 1;
    })) << screenText(window.lastScreen());
    window.key("Return");
    ASSERT_TRUE(window.waitFor([](const Framebuffer& frame) {
        return rowTrimmed(frame, 1) == kFirstArticleLine;
    })) << screenText(window.lastScreen());
    EXPECT_EQ(mapsArchiveLibrary(viewer.pid()), GetParam().through_archive);

    viewer.signal(SIGTERM);
    EXPECT_EQ(viewer.waitForExit(5s), 0);
    EXPECT_EQ(viewer.standardError(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NamedMagazine,
    ::testing::Values(MagazineCase{"Folder", "Zelk"},
                      MagazineCase{"SampleArchive", "ZELK.ZIP", true},
                      MagazineCase{"ArchiveWithTopFolder", "top.zip", true},
                      MagazineCase{"FolderInsideArchive", "top.zip/Zelk Issue 1", true},
                      MagazineCase{"AccentedFolders", "Téléchargements/Für Lehrer"},
                      // Characters that are wildcards in a DOS name are plain in a host's.
                      MagazineCase{"WildcardsInTheFolder", "Wild*Mag?"}),
    [](const ::testing::TestParamInfo<MagazineCase>& test) { return test.param.label; });

// What the path is decides what is said: the system's own words for a path that names nothing,
// and the catalogue only for a folder or archive.
TEST(CommandLineMistakes, AMagazineThatIsNoneIsNamedWithWhyAndEndsWithStatus2AndNoWindow) {
    const TempFolder temp;
    temp.writeFile("Empty/readme.txt", "no catalogue here\r\n");
    temp.writeFile("Two/A/VIEW.DAT", "0\r\n");
    temp.writeFile("Two/B/VIEW.DAT", "0\r\n");
    temp.writeFile("Deeper/A/B/VIEW.DAT", "0\r\n");
    temp.writeFile("plain.zip", "not an archive\r\n");
    temp.makeFolder("Esc\x1B[31m");
    struct Case {
        std::string argument;
        std::string said;  // after "zelkview: "
    };
    const std::vector<Case> cases = {
        {"Empty", "Empty: no VIEW.DAT there"},
        {"Two/", "Two/: no VIEW.DAT there"},  // two folders that hold one: neither is the magazine
        {"Deeper", "Deeper: no VIEW.DAT there"},
        {"plain.zip", "plain.zip: neither a folder nor a ZIP archive"},
        {"missing", "missing: No such file or directory"},
        {"/no/such/place", "/no/such/place: No such file or directory"},
        {"plain.zip/ZELK", "plain.zip/ZELK: Not a directory"},
        // No escape sequence reaches the terminal.
        {"Esc\x1B[31m", "Esc\\x1B[31m: no VIEW.DAT there"},
        {"Esc\x1B[31m/gone", "Esc\\x1B[31m/gone: No such file or directory"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.argument);
        ChildProcess viewer({kViewer, test.argument}, kNoDisplay, temp.path());
        EXPECT_EQ(viewer.waitForExit(10s), 2);
        EXPECT_EQ(viewer.standardError(), "zelkview: " + test.said + "\n");
    }
    // The export takes its MAGAZINE by the same rules and says the same.
    ChildProcess exporting({kViewer, "--export", "site", "missing"}, kNoDisplay, temp.path());
    EXPECT_EQ(exporting.waitForExit(10s), 2);
    EXPECT_EQ(exporting.standardError(), "zelkview: missing: No such file or directory\n");
}

TEST(CommandLineMistakes, AnUnknownOptionIsNamedWithAPointerToTheHelp) {
    for (const std::string argument : {"--bogus", "-x"}) {
        SCOPED_TRACE(argument);
        ChildProcess viewer({kViewer, argument, kSample.string()}, kNoDisplay, kSourceDir);
        EXPECT_EQ(viewer.waitForExit(10s), 2);
        EXPECT_EQ(viewer.standardError(),
                  "zelkview: unrecognized option '" + argument + "'\nTry 'zelkview --help'.\n");
    }
}

TEST(CommandLineAnswers, HelpAndVersionGoToStandardOutputWithoutAWindow) {
    // Without a display, and with a magazine that is not there: neither is looked at.
    const std::string help = runCommand("", kViewer + " --help /nowhere; echo \"status $?\"");
    EXPECT_EQ(help.rfind("Usage: zelkview [OPTION]... [MAGAZINE]\n", 0), 0u) << help;
    for (const char* part : {"--print-to FILE", "MAGAZINE", "Exit status:", "\n  2 "}) {
        EXPECT_NE(help.find(part), std::string::npos) << part;
    }
    EXPECT_TRUE(help.ends_with("\nstatus 0\n")) << help;
    EXPECT_EQ(runCommand("", kViewer + " --version; echo \"status $?\""),
              "zelkview 1.0\nstatus 0\n");
}

}  // namespace
}  // namespace zelk::testing
