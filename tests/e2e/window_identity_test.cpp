// How the desktop knows the viewer's window: its class (X11 WM_CLASS, Wayland app ID) is the
// desktop entry's StartupWMClass, and it carries the entry's icon.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/poll_until.h"
#include "support/screen_reader.h"
#include "support/temp_folder.h"
#include "viewer_screens.h"
#include "weston_session.h"
#include "window_icon.h"
#include "window_session.h"
#include "x_session.h"

// Last: Xlib's headers define None and other plain names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zelk::testing {
namespace {

using namespace std::chrono_literals;

// The value of a key in the desktop entry the build made.
std::string desktopEntryValue(const std::string& key) {
    std::ifstream entry(std::string(ZELK_BINARY_DIR) + "/packaging/" + ZELK_APP_ID + ".desktop");
    for (std::string line; std::getline(entry, line);) {
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return {};
}

// A property of 32-bit items, as Xlib hands them out (in longs).
std::vector<unsigned long> cardinals(Display* x, Window window, const char* name) {
    std::vector<unsigned long> values;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, window, XInternAtom(x, name, False), 0, 1 << 20, False, XA_CARDINAL,
                           &type, &format, &items, &left, &data) == Success &&
        data != nullptr) {
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        values.assign(longs, longs + items);
        XFree(data);
    }
    return values;
}

TEST(WindowIdentity, OnX11TheClassIsTheEntrysAndTheWindowCarriesItsIcon) {
    WindowSession session;
    if (!session.hasDisplay()) GTEST_SKIP() << kNoXvfb;
    ASSERT_TRUE(session.open(WindowSession::Until::kTitle));

    Display* x = XOpenDisplay(session.server().display().c_str());
    ASSERT_NE(x, nullptr);
    const Window id = std::stoul(session.window().window());
    XClassHint hint{};
    ASSERT_NE(XGetClassHint(x, id, &hint), 0);
    const std::string name = hint.res_name;
    const std::string window_class = hint.res_class;
    XFree(hint.res_name);
    XFree(hint.res_class);
    EXPECT_EQ(window_class, desktopEntryValue("StartupWMClass"));
    EXPECT_EQ(window_class, ZELK_APP_ID);
    EXPECT_EQ(name, ZELK_APP_ID);

    // _NET_WM_ICON: width, height, then each pixel as 0xAARRGGBB.
    const std::vector<unsigned long> icon = cardinals(x, id, "_NET_WM_ICON");
    XCloseDisplay(x);
    const auto size = static_cast<unsigned long>(kWindowIconSizePx);
    ASSERT_EQ(icon.size(), 2 + size * size);
    EXPECT_EQ(icon[0], size);
    EXPECT_EQ(icon[1], size);
    const auto& rgba = windowIconPixels();
    for (std::size_t i = 0; i < size * size; ++i) {
        const unsigned long expected = static_cast<unsigned long>(rgba[4 * i + 3]) << 24 |
                                       static_cast<unsigned long>(rgba[4 * i]) << 16 |
                                       static_cast<unsigned long>(rgba[4 * i + 1]) << 8 |
                                       rgba[4 * i + 2];
        ASSERT_EQ(icon[2 + i] & 0xFFFFFFFFul, expected) << "icon pixel " << i;
    }
    session.viewer().signal(SIGTERM);
    EXPECT_EQ(session.viewer().waitForExit(5s), 0);
}

// The name in the window's title bar.
std::string windowTitle(const XServer& server, const WindowDriver& window) {
    for (const TopLevelWindow& shown : topLevelWindows(server.display())) {
        if (shown.id == window.window()) return shown.name;
    }
    return {};
}

bool waitForTitle(const XServer& server, const WindowDriver& window, const std::string& title) {
    return pollUntil([&] { return windowTitle(server, window) == title; }, 10s, 30ms);
}

// The title bar names the magazine folder once it is open, and the article while it is shown,
// in UTF-8 from the host's name of the folder.
TEST(WindowIdentity, TheTitleNamesTheMagazineAndTheArticleShown) {
    TempFolder folder("title");
    const std::string magazine = folder / "F\xc3\xbcr Lehrer";
    std::filesystem::create_directories(magazine);
    for (const auto& file :
         std::filesystem::directory_iterator(kSourceDir + "/examples/magazine")) {
        std::filesystem::copy_file(file.path(), magazine + "/" + file.path().filename().string());
    }
    WindowSession session({.arguments = {magazine}, .folder = folder.path()});
    if (!session.hasDisplay()) GTEST_SKIP() << kNoXvfb;
    ASSERT_TRUE(session.open(WindowSession::Until::kTitle));
    WindowDriver& window = session.window();
    const auto title = [&] { return windowTitle(session.server(), window); };
    const auto titled = [&](const std::string& expected) {
        return waitForTitle(session.server(), window, expected);
    };
    EXPECT_EQ(title(), "ZELK Viewer");
    window.key("Return");
    const std::string magazine_title = magazine + " \u2014 ZELK Viewer";
    EXPECT_TRUE(titled(magazine_title)) << title();
    ASSERT_TRUE(window.waitFor([](const Framebuffer& f) { return quitLineRow(f) > 1; }));
    window.key("Return");
    EXPECT_TRUE(titled("EDITOR.TXT Editorial: welcome to the first issue \u2014 " + magazine_title))
        << title();
    session.viewer().signal(SIGTERM);
    EXPECT_EQ(session.viewer().waitForExit(5s), 0);
}

// Started in the magazine's folder, as make run starts it, and given the empty line: the folder
// is named by its name.
TEST(WindowIdentity, TheCurrentFolderIsNamedByItsName) {
    WindowSession session({.folder = kSourceDir + "/examples/magazine"});
    if (!session.hasDisplay()) GTEST_SKIP() << kNoXvfb;
    ASSERT_TRUE(session.open(WindowSession::Until::kPrompt));
    session.window().key("Return");
    EXPECT_TRUE(waitForTitle(session.server(), session.window(), "magazine \u2014 ZELK Viewer"))
        << windowTitle(session.server(), session.window());
    session.viewer().signal(SIGTERM);
    EXPECT_EQ(session.viewer().waitForExit(5s), 0);
}

// The client's own account of what it asks of the compositor (libwayland's debug log).
TEST(WindowIdentity, OnWaylandTheAppIdIsTheEntrysClass) {
    WestonSession weston(WestonSession::Kind::kDesktop, 640, 480, 1);
    if (!weston.problem().empty()) GTEST_SKIP() << weston.problem();
    auto environment = weston.clientEnvironment();
    environment["WAYLAND_DEBUG"] = "client";
    ChildProcess viewer({kViewer}, environment, kSourceDir);
    const std::string request = ".set_app_id(\"" + desktopEntryValue("StartupWMClass") + "\")";
    pollUntil(
        [&] {
            return viewer.standardError().find(request) != std::string::npos || !viewer.running();
        },
        10s, 50ms);
    EXPECT_NE(viewer.standardError().find(request), std::string::npos) << "no " << request;
    viewer.signal(SIGTERM);
    EXPECT_EQ(viewer.waitForExit(5s), 0);
}

}  // namespace
}  // namespace zelk::testing
