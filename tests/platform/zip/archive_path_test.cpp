/*
 * Runs raw ZIP member names through splitMemberName and compares the components and the folder
 * flag that come back. One table feeds one loop, and the trace names the failing row.
 */
#include "platform/zip/archive_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelk {
namespace {

struct PathCase {
    std::string raw_name;
    std::vector<std::string> components;
    // True when the name ends in a separator or in a part that is "." or ".."; false for the empty
    // name.
    bool names_folder;
};

std::vector<std::string> asStrings(const std::vector<std::string_view>& parts) {
    return {parts.begin(), parts.end()};
}

TEST(ArchivePath, EveryMemberNameStaysInsideTheArchive) {
    // Empty parts and "." add nothing, and ".." drops the component before it, if there is one.
    // A/B/../../../C.TXT goes from A, B to A, to none, stays at none, and ends as C.TXT.
    const std::vector<PathCase> cases = {
        {"VIEW.DAT", {"VIEW.DAT"}, false},
        {"MAG/ART1.TXT", {"MAG", "ART1.TXT"}, false},
        {"MAG\\SUB\\ART1.TXT", {"MAG", "SUB", "ART1.TXT"}, false},
        {"MAG/", {"MAG"}, true},
        {"MAG\\", {"MAG"}, true},
        {"../X.TXT", {"X.TXT"}, false},
        {"../../../etc/passwd", {"etc", "passwd"}, false},
        {"..\\..\\X.TXT", {"X.TXT"}, false},
        {"/X.TXT", {"X.TXT"}, false},
        {"//ABS//DEEP/X.TXT", {"ABS", "DEEP", "X.TXT"}, false},
        {"A/../B.TXT", {"B.TXT"}, false},
        {"A/B/../../../C.TXT", {"C.TXT"}, false},
        {"A/./B.TXT", {"A", "B.TXT"}, false},
        {"A/..", {}, true},
        {"A/.", {"A"}, true},
        {"..", {}, true},
        {"/", {}, true},
        {"", {}, false},
        {"...", {"..."}, false},
        {"..X/Y..", {"..X", "Y.."}, false},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.raw_name);
        const archive_path::MemberPath path = archive_path::splitMemberName(c.raw_name);
        EXPECT_EQ(asStrings(path.components), c.components);
        EXPECT_EQ(path.names_folder, c.names_folder);
    }
}

}  // namespace
}  // namespace zelk
