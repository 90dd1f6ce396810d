// The viewer as a launcher starts it (--desktop): an error stop, here a page printed to a file
// that cannot be written, shows its report in a message box once the window has gone, and the
// exit status is still the error number. Without the option no box ever comes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/poll_until.h"
#include "support/screen_reader.h"
#include "support/temp_folder.h"
#include "viewer_screens.h"
#include "window_session.h"
#include "x_session.h"

namespace zelk::testing {
namespace {

using namespace std::chrono_literals;

const std::string kSample = kSourceDir + "/examples/magazine";
const std::string kUnwritable = "/nonexistent-zelk-folder/pages.prn";
const std::string kBoxTitle = "ZELK Viewer";
const std::string kIoErrorMeaning =
    "The printer reported an I/O error, or the file printed to could not be written.";

// From the title to the first article, and P: the print fails with error 57.
void printTheFirstPage(WindowSession& session) {
    ASSERT_TRUE(session.open(WindowSession::Until::kTitle));
    WindowDriver& window = session.window();
    window.key("Return");
    ASSERT_TRUE(window.waitFor([](const Framebuffer& f) { return quitLineRow(f) > 1; }))
        << screenText(window.lastScreen());
    window.key("Return");
    ASSERT_TRUE(window.waitFor([](const Framebuffer& f) { return quitLineRow(f) == 0; }));
    window.key("p");
}

TEST(DesktopLaunch, AnErrorStopShowsItsReportAndMeaningInABoxOnlyWithTheOption) {
    struct Case {
        const char* label;
        std::vector<std::string> options;
        bool box;
    };
    const Case cases[] = {
        {"from the desktop", {"--desktop"}, true},
        {"from a terminal", {}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        TempFolder folder("desktop");
        const std::string box_record = folder / "box.txt";
        std::vector<std::string> arguments = test.options;
        arguments.insert(arguments.end(), {"--print-to", kUnwritable, kSample});
        WindowSession session({.arguments = arguments,
                               .folder = folder.path(),
                               .environment = {{"ZELK_TEST_MESSAGE_BOX", box_record}}});
        if (!session.hasDisplay()) GTEST_SKIP() << kNoXvfb;
        ChildProcess& viewer = session.viewer();
        printTheFirstPage(session);

        const auto status = viewer.waitForExit(10s);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, 57);
        const std::string report = viewer.standardError();
        ASSERT_EQ(report.rfind("\nError 57 at pgm-ctr: ", 0), 0u) << report;
        const std::string report_line = report.substr(1, report.find('\n', 1) - 1);
        EXPECT_EQ(
            report.substr(report_line.size() + 2),
            "zelkview: error 57: printer I/O error: the --print-to file " + kUnwritable + "\n");
        if (test.box) {
            EXPECT_EQ(fileBytes(box_record),
                      kBoxTitle + "\n" + report_line + "\n\n" + kIoErrorMeaning + "\n");
        } else {
            EXPECT_FALSE(std::filesystem::exists(box_record));
        }
    }
}

// The real box of the desktop: it comes after the viewer's window has closed, the viewer waits
// for it, and closing it ends the viewer with the error number.
TEST(DesktopLaunch, TheBoxComesAfterTheWindowAndClosingItEndsWithTheErrorNumber) {
    TempFolder folder("desktop-box");
    WindowSession session(
        {.arguments = {"--desktop", "--print-to", kUnwritable, kSample}, .folder = folder.path()});
    if (!session.hasDisplay()) GTEST_SKIP() << kNoXvfb;
    ChildProcess& viewer = session.viewer();
    printTheFirstPage(session);

    // The box may well get the id the window had, as the first window of a new connection.
    const auto box_alone = [&session](TopLevelWindow& box) {
        const std::vector<TopLevelWindow> windows = topLevelWindows(session.server().display());
        if (windows.size() != 1 || !windows[0].dialog) return false;
        box = windows[0];
        return true;
    };
    TopLevelWindow box;
    pollUntil([&] { return box_alone(box); }, 10s, 30ms);
    ASSERT_TRUE(box.dialog) << "no message box came, alone once the viewer's window had gone";
    EXPECT_EQ(box.name, kBoxTitle);
    EXPECT_FALSE(viewer.waitForExit(300ms).has_value()) << "the viewer did not wait for the box";

    requestWindowClose(session.server().display(), box.id);
    EXPECT_EQ(viewer.waitForExit(10s), 57);
}

}  // namespace
}  // namespace zelk::testing
