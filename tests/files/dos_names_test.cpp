/*
 * Checks the DOS name rules on plain strings: which spellings of a path component are tried, which
 * names a mask takes, which directory entry wins, and how a path splits. Each test hands its own
 * names, masks and entry lists straight to the functions, so the tests share no state and need no
 * order.
 */
#include "platform/posix/dos_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelk::dos_names {
namespace {

TEST(DosNames, ComponentsAreTriedAsTheyStandThenTrimmedThenCutAtABlankThenCutToEightThree) {
    struct Case {
        std::string component;
        std::vector<std::string> candidates;
    };
    // The vectors are compared whole, so order and number of candidates both count.
    // "LONGARTICLE.TEXT X" is cut at the blank to "LONGARTICLE.TEXT", and that result to
    // "LONGARTI.TEX". A step that changes nothing adds no duplicate, and one that would leave an
    // empty name, as for "   " or " X", adds nothing.
    const std::vector<Case> cases = {
        {"VIEW.DAT", {"VIEW.DAT"}},
        {"ART1.TXT   ", {"ART1.TXT   ", "ART1.TXT"}},
        {"ART1.TXT   Editorial", {"ART1.TXT   Editorial", "ART1.TXT"}},
        {"A.TXT INTRO", {"A.TXT INTRO", "A.TXT"}},
        {"My Mags", {"My Mags", "My"}},
        {"AB C  ", {"AB C  ", "AB C", "AB"}},
        {"ARTICLE12.TXTX", {"ARTICLE12.TXTX", "ARTICLE1.TXT"}},
        {"LONGARTICLE", {"LONGARTICLE", "LONGARTI"}},
        {"LONGARTICLE.TEXT X", {"LONGARTICLE.TEXT X", "LONGARTICLE.TEXT", "LONGARTI.TEX"}},
        {"NAME.", {"NAME.", "NAME"}},
        {"   ", {"   "}},
        {" X", {" X"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE("\"" + test.component + "\"");
        EXPECT_EQ(componentCandidates(test.component), test.candidates);
    }
}

TEST(DosNames, MasksMatchTheDosWayWithoutCase) {
    struct Case {
        const char* mask;
        const char* name;
        bool matches;
    };
    // Name and extension are matched apart, so "*" refuses "art1.txt" while "*.*" takes "README".
    // A "?" may stand for no character at the end of a part, as in "art.txt", but in "A?B" it uses
    // up the "b" of "ab" and leaves nothing for the B. Whatever follows a "*" within its part is
    // ignored.
    const Case cases[] = {
        {"VIEW.DAT", "view.dat", true},
        {"VIEW.DAT", "view.da", false},
        {"*.*", "README", true},
        {"*.*", "art1.txt", true},
        {"*", "README", true},
        {"*", "art1.txt", false},
        {"*.TXT", "Art1.Txt", true},
        {"*.TXT", "art1.txt.bak", false},
        {"ART?.TXT", "art1.txt", true},
        {"ART?.TXT", "art.txt", true},
        {"ART?.TXT", "art12.txt", false},
        {"A?B.TXT", "ab.txt", false},
        {"A*B.TXT", "axyz.txt", true},
        {"*.T?T", "a.tat", true},
        {"VIEW*", "viewdata", true},
        {"VIEW*", "view.dat", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.mask) + " ~ " + test.name);
        EXPECT_EQ(matchesDosMask(test.mask, test.name), test.matches);
    }
}

TEST(DosNames, ExactMatchIsPreferredElseTheFirstCaseVariantInByteOrder) {
    const auto any = [](const std::string&) { return true; };
    // Listed against byte order, where capitals sort before small letters, so a pick that merely
    // took the first variant in the list would fail.
    const std::vector<std::string> entries = {"view.dat", "View.Dat", "VIEW.DAT", "other"};
    EXPECT_EQ(pickEntry("VIEW.DAT", entries, any), "VIEW.DAT");
    EXPECT_EQ(pickEntry("view.dat", entries, any), "view.dat");
    EXPECT_EQ(pickEntry("View.DAT", entries, any), "VIEW.DAT");
    // The filter can refuse even the exact match; the next variant in byte order then wins.
    EXPECT_EQ(
        pickEntry("VIEW.DAT", entries, [](const std::string& name) { return name != "VIEW.DAT"; }),
        "View.Dat");
    EXPECT_EQ(pickEntry("V*.*", entries, any), "VIEW.DAT");
    EXPECT_EQ(pickEntry("NONE", entries, any), std::nullopt);
}

TEST(DosNames, DriveNamesAndSeparators) {
    for (const char* name : {"A:", "d:\\MAG\\", "C:VIEW.DAT", "z:/x"}) {
        EXPECT_TRUE(hasDriveName(name)) << name;
    }
    for (const char* name : {"", "A", ":A", "1:", "\\A:", "MAG\\A:"}) {
        EXPECT_FALSE(hasDriveName(name)) << name;
    }
    const DosPath path = splitDosPath("\\home/ann\\\\My Mags/");
    EXPECT_TRUE(path.from_root);
    EXPECT_TRUE(path.names_directory);
    EXPECT_EQ(path.components, (std::vector<std::string>{"home", "ann", "My Mags"}));
    // Dots stay as components: folding "MAG\.." away here would lose the name of a folder that may
    // not exist.
    const DosPath relative = splitDosPath("MAG\\..\\.\\VIEW.DAT");
    EXPECT_FALSE(relative.from_root);
    EXPECT_FALSE(relative.names_directory);
    EXPECT_EQ(relative.components, (std::vector<std::string>{"MAG", "..", ".", "VIEW.DAT"}));
}

}  // namespace
}  // namespace zelk::dos_names
