// The window's title: what is open, in UTF-8 from names of either kind of bytes, and when the
// viewer names it.
#include "viewer/window_title.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/scripted_run.h"

namespace zelk {
namespace {

using testing::ScriptedRun;

// A current folder for the cases that do not name it.
constexpr std::string_view kSomewhere = "/home/ann";

TEST(WindowTitle, NamesAreConvertedByWhereTheyCameFrom) {
    struct Case {
        const char* label;
        std::string directory;
        NameBytes bytes;
        std::string entry;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"typed", "examples/magazine/", NameBytes::kCodePage437, "",
         "examples/magazine \u2014 ZELK Viewer"},
        {"typed DOS form", "D:\\MAG\\", NameBytes::kCodePage437, "", "D:\\MAG \u2014 ZELK Viewer"},
        {"the root", "/", NameBytes::kHost, "", "/ \u2014 ZELK Viewer"},
        // \x81 is ü in code page 437, \x01 its smiley; as host bytes the same \x81 is no
        // character at all.
        {"code page 437", "F\x81r\x01/", NameBytes::kCodePage437, "",
         "F\u00fcr\u263a \u2014 ZELK Viewer"},
        {"host UTF-8",
         "T\xc3\xa9l\xc3\xa9"
         "chargements/ZELK.ZIP/",
         NameBytes::kHost, "", "T\u00e9l\u00e9chargements/ZELK.ZIP \u2014 ZELK Viewer"},
        {"host bytes of no character", "F\x81r/", NameBytes::kHost, "",
         "F\ufffdr \u2014 ZELK Viewer"},
        {"host control character", std::string("a\nb\0c/", 6), NameBytes::kHost, "",
         "a\ufffdb\ufffdc \u2014 ZELK Viewer"},
        {"article", "mag/", NameBytes::kHost, "EDITOR.TXT  Editorial:  welcome  ",
         "EDITOR.TXT Editorial: welcome \u2014 mag \u2014 ZELK Viewer"},
        {"article in code page 437", "mag/", NameBytes::kHost,
         "ART.TXT \xc9\xcd\xbb \x81"
         "ber",
         "ART.TXT \u2554\u2550\u2557 \u00fcber \u2014 mag \u2014 ZELK Viewer"},
        {"article of code 0", "mag/", NameBytes::kHost, std::string("A\0B", 3),
         "A B \u2014 mag \u2014 ZELK Viewer"},
        {"empty entry", "mag/", NameBytes::kHost, "   ", "mag \u2014 ZELK Viewer"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        const std::string title =
            test.entry.empty() ? magazineTitle(test.directory, test.bytes, kSomewhere)
                               : articleTitle(test.entry, test.directory, test.bytes, kSomewhere);
        EXPECT_EQ(title, test.title);
    }
}

// The current folder, typed as an empty line or any path of "." and "..", is named by its own
// name, as the host's path of it gives it; never as ".".
TEST(WindowTitle, TheCurrentFolderIsNamedByItsName) {
    struct Case {
        std::string directory;
        std::string current_folder;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"", "/home/ann/zelk/examples/magazine", "magazine \u2014 ZELK Viewer"},
        {"./", "/home/ann/zelk/examples/magazine", "magazine \u2014 ZELK Viewer"},
        {".\\", "/home/ann/zelk/examples/magazine/", "magazine \u2014 ZELK Viewer"},
        {"../", "/home/ann/zelk/examples/magazine", "examples \u2014 ZELK Viewer"},
        {"./../.", "/home/ann/zelk/examples/magazine", "examples \u2014 ZELK Viewer"},
        {"../../..", "/home/ann", "/ \u2014 ZELK Viewer"},
        {"", "/", "/ \u2014 ZELK Viewer"},
        {"", "/home/F\xc3\xbcr", "F\u00fcr \u2014 ZELK Viewer"},
        {"", "/home/F\x81r", "F\ufffdr \u2014 ZELK Viewer"},
        // Not known: the program alone.
        {"", "", "ZELK Viewer"},
        {"./", "", "ZELK Viewer"},
        // Not the current folder: as it stands.
        {"./sub/", "/home/ann", "./sub \u2014 ZELK Viewer"},
        {"/", "/home/ann", "/ \u2014 ZELK Viewer"},
        {"sub/..", "/home/ann", "sub/.. \u2014 ZELK Viewer"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.directory + " in " + test.current_folder);
        EXPECT_EQ(magazineTitle(test.directory, NameBytes::kCodePage437, test.current_folder),
                  test.title);
    }
    EXPECT_EQ(articleTitle("EDITOR.TXT  Editorial", "", NameBytes::kCodePage437, "/zelk/magazine"),
              "EDITOR.TXT Editorial \u2014 magazine \u2014 ZELK Viewer");
    EXPECT_EQ(articleTitle("EDITOR.TXT  Editorial", "", NameBytes::kCodePage437, ""),
              "EDITOR.TXT Editorial \u2014 ZELK Viewer");
}

// The magazine once it is chosen, the article while it is shown, and the magazine again back in
// the menu; the prompt's typed directory is code page 437, the command line's host bytes.
TEST(WindowTitle, TheViewerNamesTheMagazineAndTheArticleShown) {
    const std::string catalogue = "2\r\nONE.TXT    The first\r\nTWO.TXT    The second\r\n";
    {
        ScriptedRun run;
        run.files().addFile("M\x81/VIEW.DAT", catalogue);
        run.files().addFile("M\x81/TWO.TXT", "One line.\r\n");
        run.toTheMenu("M\x81/").down().enter().enter().closeWhenScriptDone();
        EXPECT_EQ(run.run(), 0);
        const std::vector<std::string> titles = {
            "M\u00fc \u2014 ZELK Viewer",
            "TWO.TXT The second \u2014 M\u00fc \u2014 ZELK Viewer",
            "M\u00fc \u2014 ZELK Viewer",
        };
        EXPECT_EQ(run.platform().titles(), titles);
    }
    {
        ScriptedRun run;
        run.files().addFile("/home/ann/M\xc3\xbc/VIEW.DAT", catalogue);
        run.chooseMagazine("/home/ann/M\xc3\xbc/").enter().closeWhenScriptDone();
        EXPECT_EQ(run.run(), 0);
        EXPECT_EQ(run.platform().titles(),
                  std::vector<std::string>{"/home/ann/M\u00fc \u2014 ZELK Viewer"});
    }
}

}  // namespace
}  // namespace zelk
