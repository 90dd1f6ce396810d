// Several magazines exported as a shelf: the folders of the issues, named safely and once
// each; the shelf's page; an issue that fails among the others; the mark that replaces a whole
// shelf; the words marked up for the search index; and --search with and without Pagefind.
#include "export/shelf_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/ports/program_runner.h"
#include "export/export_command.h"
#include "export/export_stamp.h"
#include "export/issue_names.h"
#include "export/site_export.h"
#include "export_fixture.h"
#include "platform/memory/memory_file_system.h"
#include "platform/posix/posix_output_folder.h"
#include "platform/zip/posix_zip_file_system.h"
#include "support/file_bytes.h"
#include "support/program_run.h"
#include "support/temp_folder.h"
#include "support/zip_builder.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A magazine of one article per word given, each article a few lines that hold its word.
void writeMagazine(const testing::TempFolder& scratch, const std::string& folder,
                   const std::vector<std::string>& words) {
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string file = "ART" + std::to_string(i + 1) + ".TXT";
        entries.push_back(file + std::string(12 - file.size(), ' ') + "About " + words[i]);
        scratch.writeFile(folder + "/" + file,
                          testing::dosText({"An article about " + words[i] + ".", "", "The end."}));
    }
    scratch.writeFile(folder + "/VIEW.DAT", testing::catalogue(entries));
}

// The text of the element that begins with the tag, up to its end tag.
std::string elementText(std::string_view html, std::string_view start_tag, std::string_view end) {
    const auto start = html.find(start_tag);
    if (start == std::string_view::npos) return {};
    const auto from = start + start_tag.size();
    return std::string(html.substr(from, html.find(end, from) - from));
}

int exportShelf(const std::vector<std::string>& magazines, const std::string& out,
                const ExportOptions& options = {}) {
    PosixZipFileSystem files;
    PosixOutputFolder folder(out);
    return runExport(files, magazines, folder, options);
}

TEST(IssueNames, AreSafeForAUrlAndAFileNameAndUniqueInTheirOrder) {
    struct Case {
        std::string magazine;
        std::string folder;
    };
    // One shelf: the names are given in this order.
    const std::vector<Case> cases = {
        {"archive/ISSUE-1994-03.ZIP", "issue-1994-03"},
        {"other/issue-1994-03/", "issue-1994-03-2"},  // the same name, from a folder
        {"Issue 1994 03.zip", "issue-1994-03-3"},
        {"issue-1994-03-2", "issue-1994-03-2-2"},   // a name that a suffix took already
        {"mags/F\xc3\xbcr M\xe4rz/.", "f-r-m-rz"},  // UTF-8, and a byte of no character
        {"../<script>&\"'.zip", "script"},
        {"pagefind", "pagefind-2"},  // the search index's folder
        {"...//", "issue"},
        {"/", "issue-2"},
        {std::string(100, 'a') + "-b", std::string(IssueNames::kLongestName, 'a')},
        {"ZELK.ZIP/ZELK", "zelk"},
    };
    IssueNames names;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.magazine);
        EXPECT_EQ(names.add(test.magazine), test.folder);
    }
    EXPECT_EQ(IssueNames::shownName("archive/ISSUE-1994-03.ZIP"), "ISSUE-1994-03");
    EXPECT_EQ(IssueNames::shownName("mags/F\xc3\xbcr M\xe4rz/"), "F\xc3\xbcr M\xef\xbf\xbdrz");
}

// Three issues, the second no magazine: the others are written and shelved in their order, the
// failure is named on a line of its own, and the status says that issues are missing.
TEST(ShelfExport, AnIssueThatFailsLeavesTheOthersOnTheShelf) {
    testing::TempFolder scratch;
    writeMagazine(scratch, "one/<i>1994-01&\"", {"apples", "pears"});
    scratch.makeFolder("two/1994-02");  // no catalogue
    testing::ZipBuilder archive;
    archive.add("VIEW.DAT", testing::catalogue({"ART1.TXT    About plums"}));
    archive.add("ART1.TXT", testing::dosText({"An article about plums."}));
    ASSERT_TRUE(archive.write(scratch / "1994-03.zip"));

    ::testing::internal::CaptureStderr();
    const int status = exportShelf(
        {scratch / "one/<i>1994-01&\"", scratch / "two/1994-02", scratch / "1994-03.zip"},
        scratch / "out");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, kExportIssuesFailedStatus);
    EXPECT_TRUE(contains(said, "issue 2 (" + scratch / "two/1994-02" + "): not on the shelf"))
        << said;
    EXPECT_TRUE(contains(said, "a shelf of 2 issues, 3 articles")) << said;

    const fs::path out = scratch / "out";
    EXPECT_EQ(filesIn(out), (std::set<std::string>{".zelk-export", "i-1994-01", "1994-03",
                                                   "index.html", "zelk.css"}));
    const std::string shelf = fileBytes(out / "index.html");
    EXPECT_EQ(testing::links(shelf),
              (std::vector<std::string>{"zelk.css", "i-1994-01/index.html", "i-1994-01/index.html",
                                        "1994-03/index.html", "1994-03/index.html"}));
    EXPECT_TRUE(contains(shelf, "<img src=\"i-1994-01/contents.png\""));
    EXPECT_FALSE(contains(shelf, "<i>"));  // the name as the host gives it, escaped
    EXPECT_LT(shelf.find(">&lt;i&gt;1994-01&amp;&quot;</a> <span>2 articles</span>"),
              shelf.find(">1994-03</a> <span>1 article</span>"));
    for (const char* issue : {"i-1994-01", "1994-03"}) {
        SCOPED_TRACE(issue);
        // The picture is the viewer's contents screen, as a PNG.
        EXPECT_EQ(fileBytes(out / issue / "contents.png").substr(1, 3), "PNG");
        for (const char* page : {"index.html", "article-1-page-1.html"}) {
            const std::vector<std::string> links = testing::links(fileBytes(out / issue / page));
            EXPECT_NE(std::find(links.begin(), links.end(), "../index.html"), links.end()) << page;
        }
        EXPECT_EQ(ExportStamp::stateOf(fileBytes(out / issue / ".zelk-export")),
                  ExportStamp::kFinished);
    }
}

// A second export into the shelf's folder replaces the whole shelf: the issues that are gone
// and their files go, a person's files stay, the search index goes with the export it came
// with, and a link planted where a folder of the shelf stood is removed, not followed.
TEST(ShelfExport, ASecondExportReplacesTheWholeShelf) {
    testing::TempFolder scratch;
    writeMagazine(scratch, "a", {"apples"});
    writeMagazine(scratch, "b", {"pears"});
    const fs::path out = scratch / "out";
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(exportShelf({scratch / "a", scratch / "b"}, out), 0);
    // As an export with --search leaves it.
    scratch.writeFile("out/pagefind/fragment/en_1.pf_fragment", "words");
    std::string stamp = fileBytes(out / ".zelk-export");
    scratch.writeFile("out/.zelk-export", stamp + "pagefind/*\n");
    scratch.writeFile("out/README", "a person's");
    scratch.writeFile("out/a/NOTES", "a person's too");
    scratch.makeFolder("elsewhere");
    scratch.writeFile("elsewhere/keep", "kept");
    fs::remove_all(out / "b");
    scratch.makeLink("out/b", scratch / "elsewhere");
    scratch.makeLink("out/pagefind/index", scratch / "elsewhere");

    ASSERT_EQ(exportShelf({scratch / "b"}, out), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(filesIn(out), (std::set<std::string>{".zelk-export", "README", "a", "index.html",
                                                   "zelk.css", "article-1-page-1.html",
                                                   "article-1-page-1.png", "article-1.txt"}));
    EXPECT_EQ(filesIn(out / "a"), (std::set<std::string>{".zelk-export", "NOTES"}));
    EXPECT_EQ(fileBytes(scratch / "elsewhere/keep"), "kept");

    // And a shelf over the single issue's site.
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(exportShelf({scratch / "a", scratch / "b"}, out), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(filesIn(out), (std::set<std::string>{".zelk-export", "README", "a", "b", "index.html",
                                                   "zelk.css"}));
    EXPECT_TRUE(fs::exists(out / "a/NOTES"));
    EXPECT_TRUE(fs::exists(out / "a/article-1-page-1.html"));
}

// The shelf's issues share the size limit in their order: the one that reaches it ends at its
// page that says so, and the ones after it are not written.
TEST(ShelfExport, TheIssuesShareTheSizeLimitInTheirOrder) {
    testing::TempFolder scratch;
    writeMagazine(scratch, "a", std::vector<std::string>(20, "apples"));
    writeMagazine(scratch, "b", {"cherries"});
    ExportOptions options;
    options.most_bytes = 32 * 1024;  // the style sheet and a few pages
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(exportShelf({scratch / "a", scratch / "b"}, scratch / "out", options),
              kExportTooLargeStatus);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(contains(said, "not exported, the export reached its size limit")) << said;
    EXPECT_FALSE(fs::exists(scratch / "out/b"));
    EXPECT_TRUE(contains(fileBytes(scratch / "out/index.html"), ">a</a>"));
}

// The words of a page for the search index are the screen's, in UTF-8 through the code page's
// table, without its frames and blocks, and escaped as the screen is; the contents are no
// result of their own.
TEST(SearchMarkup, ThePageTextWithoutBoxDrawingIsItsBody) {
    MemoryFileSystem magazine;
    testing::addAwkwardMagazine(magazine);
    testing::TempFolder scratch;
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(testing::exportInto(magazine, "", scratch / "site"), 0);
    ::testing::internal::GetCapturedStdout();

    const std::string glyphs = fileBytes(fs::path(scratch / "site") / SiteExport::pageFile(1, 1));
    const std::string body = elementText(glyphs, "<div data-pagefind-body>", "</div>");
    EXPECT_TRUE(contains(body, "Box:      ")) << body;  // four frames, four blocks: blanks
    EXPECT_TRUE(contains(body, "symbols: \xe2\x98\xba\xe2\x98\xbb\xe2\x99\xa5\xe2\x99\xa6"));
    for (const char* graphic : {"\xe2\x95\x94", "\xe2\x95\x90", "\xe2\x96\x91", "\xe2\x96\x88"}) {
        EXPECT_FALSE(contains(body, graphic)) << graphic;
    }
    // The screen keeps them.
    EXPECT_TRUE(contains(elementText(glyphs, "<pre class=\"screen\">", "</pre>"), "\xe2\x95\x94"));
    EXPECT_EQ(elementText(glyphs, "<span data-pagefind-meta=\"title\">", "</span>"),
              "GLYPHS1.TXT Every character");
    EXPECT_EQ(elementText(glyphs, "<span data-pagefind-filter=\"article\">", "</span>"),
              "GLYPHS1.TXT Every character");

    const std::string wrapped = fileBytes(fs::path(scratch / "site") / SiteExport::pageFile(2, 1));
    const std::string wrapped_body = elementText(wrapped, "<div data-pagefind-body>", "</div>");
    EXPECT_TRUE(contains(wrapped_body, "&lt;tags&gt; &amp; &quot;quotes&quot; stay text"));
    EXPECT_FALSE(contains(wrapped, "<tags>"));
    // A line that wraps on the screen is one line here, its words whole.
    EXPECT_TRUE(contains(wrapped_body, std::string(160, 'd') + "\n"));

    EXPECT_FALSE(contains(fileBytes(scratch / "site/index.html"), "data-pagefind-body"));
}

// A runner that runs nothing: it finds what it is told to, and records each run.
class RecordingRunner : public ProgramRunner {
  public:
    explicit RecordingRunner(std::string found, int status = 0)
        : found_(std::move(found)), status_(status) {}
    std::string find(std::string_view program) override {
        asked_for = std::string(program);
        return found_;
    }
    Ended run(const std::string& path, const std::vector<std::string>& arguments) override {
        runs.push_back(path);
        runs.insert(runs.end(), arguments.begin(), arguments.end());
        return {status_, {}};
    }
    std::string asked_for;
    std::vector<std::string> runs;

  private:
    std::string found_;
    int status_;
};

// --search: Pagefind is looked for before anything is written, then run over the site by the
// folder's name as one argument, with the search box on the shelf and the issues' contents.
TEST(SearchIndex, PagefindRunsOverTheWrittenSiteOrNothingIsWritten) {
    testing::TempFolder scratch;
    writeMagazine(scratch, "a", {"apples"});
    writeMagazine(scratch, "b", {"pears"});
    const std::string out = scratch / "-out; rm -rf x";

    RecordingRunner missing("");
    ExportOptions options;
    options.search = &missing;
    options.pagefind = "/opt/pagefind";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(exportShelf({scratch / "a", scratch / "b"}, out, options), kExportNoSearchStatus);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "zelkview: --search needs Pagefind (npm install -g pagefind, or make site)\n");
    EXPECT_EQ(missing.asked_for, "/opt/pagefind");
    EXPECT_FALSE(fs::exists(out));

    RecordingRunner pagefind("/opt/pagefind");
    options.search = &pagefind;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(exportShelf({scratch / "a", scratch / "b"}, out, options), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(pagefind.runs,
              (std::vector<std::string>{"/opt/pagefind", "--quiet", "--site=" + out}));
    // The index's folder is the export's own, made for Pagefind to fill, and in the mark.
    EXPECT_TRUE(fs::is_directory(out + "/pagefind"));
    EXPECT_TRUE(contains(fileBytes(out + "/.zelk-export"), "\npagefind/*\n"));
    EXPECT_TRUE(contains(fileBytes(out + "/index.html"), "pagefind/pagefind-ui.js"));
    EXPECT_TRUE(contains(fileBytes(out + "/a/index.html"), "../pagefind/pagefind-ui.js"));
    EXPECT_FALSE(contains(fileBytes(out + "/a/article-1-page-1.html"), "pagefind-ui.js"));

    // Pagefind fails: the site stands, without its index.
    RecordingRunner failing("/opt/pagefind", 1);
    options.search = &failing;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(exportShelf({scratch / "a"}, out, options), kExportSearchFailedStatus);
    EXPECT_TRUE(contains(::testing::internal::GetCapturedStderr(), "no search index"));
    EXPECT_TRUE(fs::exists(out + "/article-1-page-1.html"));
}

// Something of somebody else's where the index goes is neither removed nor written through.
TEST(SearchIndex, AFolderInTheWayIsNotWrittenThrough) {
    testing::TempFolder scratch;
    writeMagazine(scratch, "a", {"apples"});
    scratch.makeFolder("elsewhere");
    scratch.makeFolder("out");
    scratch.makeLink("out/pagefind", scratch / "elsewhere");
    // An earlier export without the index, so the folder is taken.
    scratch.writeFile("out/.zelk-export", "zelkview export: the files listed below are its own\n");
    RecordingRunner pagefind("/opt/pagefind");
    ExportOptions options;
    options.search = &pagefind;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(exportShelf({scratch / "a"}, scratch / "out", options), kExportSearchFailedStatus);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(contains(::testing::internal::GetCapturedStderr(), "a link, not a folder"));
    EXPECT_TRUE(pagefind.runs.empty());
    EXPECT_TRUE(fs::is_empty(scratch / "elsewhere"));
}

// The real program: Pagefind is what PAGEFIND names, else pagefind on the search path; the
// folder goes to it as one argument, whatever it holds.
TEST(SearchIndex, TheProgramTakesPagefindFromPAGEFINDOrThePath) {
    testing::TempFolder scratch;
    writeMagazine(scratch, "a", {"apples"});
    // Shell built-ins only: the search path may hold nothing else.
    scratch.writeFile("bin/pagefind", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"${0%/*}/said\"\n");
    ASSERT_EQ(::chmod((scratch / "bin/pagefind").c_str(), 0755), 0);
    struct Case {
        std::string pagefind;  // empty: none in the environment
        std::string path;
        int status;
    };
    const std::vector<Case> cases = {
        {scratch / "bin/none", scratch / "bin", kExportNoSearchStatus},
        {"", "/nowhere", kExportNoSearchStatus},
        {"", scratch / "bin", 0},
        {scratch / "bin/pagefind", "/nowhere", 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.pagefind + " " + test.path);
        const std::string out = scratch / "site $(x)";
        fs::remove_all(out);
        fs::remove(scratch / "bin/said");
        testing::ProgramRun run;
        run.argv = {testing::viewerProgram(), "--export", out, "--search", scratch / "a"};
        run.environment = testing::headlessEnvironment();
        run.environment["PAGEFIND"] = test.pagefind;
        run.environment["PATH"] = test.path;
        const testing::ProgramEnd end = testing::runProgram(run);
        EXPECT_EQ(end.status, test.status) << end.standard_error;
        EXPECT_EQ(fs::exists(out), test.status == 0);
        if (test.status == 0) {
            EXPECT_EQ(fileBytes(scratch / "bin/said"), "--quiet\n--site=" + out + "\n");
        } else {
            EXPECT_TRUE(contains(end.standard_error, "--search needs Pagefind"));
        }
    }
}

}  // namespace
}  // namespace zelk
