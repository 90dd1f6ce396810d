// The sample magazine in examples/magazine is what a newcomer reads first and what the project
// ships as ZELK.ZIP: it has to stay a set of DOS text files that the viewer reads end to end.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/console/viewer_state.h"
#include "core/files/magazine_files.h"
#include "core/input/key_press.h"
#include "core/text/number_rule.h"
#include "support/file_bytes.h"
#include "support/scripted_run.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;

constexpr char kCtrlZ = '\x1A';
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kNameField = 11;
constexpr std::size_t kNarrowLine = 79;  // never reaches the screen's last column
constexpr std::size_t kScreenWidth = 80;

fs::path magazineFolder() {
    return fs::path(ZELK_SOURCE_DIR) / "examples" / "magazine";
}

// The text before the first Ctrl-Z, cut at CR LF; empty when it does not end with CR LF.
std::vector<std::string> dosLines(const std::string& bytes) {
    const std::string text = bytes.substr(0, bytes.find(kCtrlZ));
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (auto end = text.find(kLineEnd); end != std::string::npos;
         end = text.find(kLineEnd, start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + kLineEnd.size();
    }
    if (start != text.size()) return {};
    return lines;
}

std::vector<std::string> folderNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(magazineFolder()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The catalogue's lines after the count line.
std::vector<std::string> catalogueEntries() {
    const auto lines = dosLines(fileBytes(magazineFolder() / kCatalogueFileName));
    if (lines.empty()) return {};
    return {lines.begin() + 1, lines.end()};
}

// The article's file name: the entry's 11-character field without the blanks that pad it.
std::string articleName(const std::string& entry) {
    std::string name = entry.substr(0, kNameField);
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

TEST(SampleMagazine, CatalogueNamesEveryArticleOnceInUpperCase) {
    const auto lines = dosLines(fileBytes(magazineFolder() / kCatalogueFileName));
    ASSERT_FALSE(lines.empty()) << "VIEW.DAT is no CR LF text";
    const auto entries = catalogueEntries();
    EXPECT_EQ(numberValue(lines[0]), static_cast<float>(entries.size()));
    EXPECT_GE(entries.size(), 10u);

    std::set<std::string> named{std::string(kCatalogueFileName)};
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry);
        const std::string name = articleName(entry);
        EXPECT_TRUE(fs::is_regular_file(magazineFolder() / name));
        EXPECT_TRUE(
            std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; }));
        EXPECT_GT(entry.size(), kNameField) << "an entry needs a title after the name";
        EXPECT_LE(entry.size(), kNarrowLine) << "a menu row must not wrap";
        EXPECT_TRUE(named.insert(name).second) << "named twice";
    }
    const auto on_disk = folderNames();
    EXPECT_EQ(std::vector<std::string>(named.begin(), named.end()), on_disk)
        << "every file of the folder is the catalogue or one of its articles";
}

TEST(SampleMagazine, ArticlesAreDosTextOfTheirIntendedWidth) {
    struct Width {
        const char* file;
        std::size_t longest;   // the longest line allowed
        std::size_t at_least;  // the longest line must reach this
    };
    const Width special[] = {
        {"WIDE.TXT", kScreenWidth, kScreenWidth},
        {"MODERN.TXT", 1000, 2 * kScreenWidth},
        {"HISTORY.TXT", kNarrowLine, 0},
    };
    for (const auto& name : folderNames()) {
        SCOPED_TRACE(name);
        const std::string bytes = fileBytes(magazineFolder() / name);
        const auto lines = dosLines(bytes);
        ASSERT_FALSE(lines.empty()) << "not a text of CR LF lines";
        const auto ctrl_z = bytes.find(kCtrlZ);
        if (ctrl_z != std::string::npos) {
            EXPECT_EQ(ctrl_z, bytes.size() - 1) << "nothing after the Ctrl-Z";
        }

        Width width{name.c_str(), kNarrowLine, 0};
        for (const auto& s : special)
            if (name == s.file) width = s;
        std::size_t longest = 0;
        for (const auto& line : lines) {
            EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a lone CR or LF";
            longest = std::max(longest, line.size());
        }
        EXPECT_LE(longest, width.longest);
        EXPECT_GE(longest, width.at_least);
    }
    const auto wide = dosLines(fileBytes(magazineFolder() / "WIDE.TXT"));
    EXPECT_GE(std::count_if(wide.begin(), wide.end(),
                            [](const std::string& line) { return line.size() == kScreenWidth; }),
              5);
    EXPECT_GT(dosLines(fileBytes(magazineFolder() / "HISTORY.TXT")).size(),
              static_cast<std::size_t>(2 * kPageLines))
        << "the long article has several pages";
    EXPECT_LE(dosLines(fileBytes(magazineFolder() / "STOP.TXT")).size(), 3u);
}

TEST(SampleMagazine, ArtIsStoredAsCodePage437Bytes) {
    const std::string art = fileBytes(magazineFolder() / "BOXART.TXT");
    // Double-line corners and edges, the single-line cross, the three shades, the full block.
    for (const char code : {'\xC9', '\xCD', '\xBB', '\xBA', '\xC8', '\xBC', '\xC5', '\xB0', '\xB1',
                            '\xB2', '\xDB', '\xDC', '\xDF'}) {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(code)));
        EXPECT_NE(art.find(code), std::string::npos);
    }
    EXPECT_EQ(art.find("\xE2\x95\x90"), std::string::npos) << "a double line saved as UTF-8";
}

// Every article, opened from the host's folder through the same name resolution the program
// uses (entries such as "EDITOR.TXT " with their padding), paged to its end, back to the menu.
TEST(SampleMagazine, EveryArticleOpensAndPagesToItsEndOnTheHost) {
    testing::ScriptedRun run(testing::Files::kOnTheHost);
    run.toTheMenu(magazineFolder().string() + "/");
    const auto entries = catalogueEntries();
    ASSERT_FALSE(entries.empty());
    for (const auto& entry : entries) {
        const auto lines = dosLines(fileBytes(magazineFolder() / articleName(entry)));
        // One Enter opens the article, one turns each full page, one leaves the last page.
        const std::size_t enters = 1 + lines.size() / kPageLines + 1;
        for (std::size_t i = 0; i < enters; ++i) run.enter();
        run.down();
    }
    run.key(KeyPress::character(key::kSmallQ));

    EXPECT_EQ(run.run(), 0) << run.report();
    EXPECT_EQ(run.platform().keysLeft(), 0u);
    EXPECT_EQ(run.state().selection, 1.0f) << "Down from the last entry comes back to the first";
    EXPECT_EQ(run.openFiles(), 0);
}

}  // namespace
}  // namespace zelk
