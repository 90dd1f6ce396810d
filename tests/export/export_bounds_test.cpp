// What one export may write, and where: at most its size limit, ending at a page that says so;
// an article once however many entries name it; nothing from outside the magazine; only
// inside OUT, however OUT is spelt; and whole files only, however the writing fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/errors/error_number.h"
#include "export/export_command.h"
#include "export/export_stamp.h"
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

constexpr std::string_view kStamp = ExportStamp::kFileName;

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// A file under its temporary name: hidden, and no page of the site.
bool isTemporary(std::string_view name) {
    return name.starts_with(".") && name.ends_with(".partial");
}

// The site's files by name, the mark and the files still under their temporary names left out.
std::map<std::string, std::string> siteFiles(const fs::path& site) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(site)) {
        const std::string name = entry.path().filename().string();
        if (name != kStamp && !isTemporary(name)) files[name] = fileBytes(entry.path());
    }
    return files;
}

std::uint64_t bytesOf(const std::map<std::string, std::string>& files) {
    std::uint64_t bytes = 0;
    for (const auto& [name, content] : files) bytes += content.size();
    return bytes;
}

// Every link of every page names a file of the site.
void expectEveryLinkLeadsToAFile(const fs::path& site) {
    for (const auto& [name, content] : siteFiles(site)) {
        if (!name.ends_with(".html")) continue;
        SCOPED_TRACE(name);
        for (const std::string& link : testing::links(content)) {
            EXPECT_TRUE(fs::is_regular_file(site / link)) << link;
        }
    }
}

// Numbered lines of 80 columns, as many as asked: a page of the pager holds 24.
std::string articleOfLines(int lines) {
    std::vector<std::string> text;
    for (int line = 1; line <= lines; ++line) {
        std::string row = "Line " + std::to_string(line) + " ";
        row.resize(80, 'x');
        text.push_back(row);
    }
    return testing::dosText(text);
}

// The site stops at its size limit: the pages before it are whole, the page after the last
// that fits says so, the contents end where the export stopped, every link still leads to a
// file, and nothing else is written.
TEST(ExportBounds, StopsAtItsSizeLimitAtAPageThatSaysSo) {
    MemoryFileSystem magazine;
    magazine.addFile("VIEW.DAT",
                     testing::catalogue({"LONG.TXT    Many pages", "NEXT.TXT    After"}));
    magazine.addFile("LONG.TXT", articleOfLines(3000));
    magazine.addFile("NEXT.TXT", testing::dosText({"never reached"}));
    constexpr std::uint64_t kMostBytes = 200 * 1024;
    testing::TempFolder scratch;
    const fs::path site = scratch / "site";
    PosixOutputFolder out(site);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runExport(magazine, std::string(), out, {kMostBytes}), kExportTooLargeStatus);
    EXPECT_TRUE(contains(::testing::internal::GetCapturedStderr(), "size limit"));

    const auto files = siteFiles(site);
    int pages = 0;
    while (files.count(SiteExport::pictureFile(1, pages + 1)) != 0) ++pages;
    ASSERT_GT(pages, 5);
    const std::string& limit_page = files.at(SiteExport::pageFile(1, pages + 1));
    EXPECT_TRUE(contains(limit_page, "The export stopped here")) << limit_page;
    EXPECT_EQ(files.count(SiteExport::pictureFile(1, pages + 1)), 0u);
    EXPECT_EQ(files.count(SiteExport::pageFile(2, 1)), 0u);
    EXPECT_TRUE(contains(files.at(SiteExport::textFile(1)), "not in the site"));
    EXPECT_EQ(testing::links(files.at("index.html")),
              (std::vector<std::string>{"zelk.css", SiteExport::pageFile(1, 1),
                                        SiteExport::pageFile(1, pages + 1)}));
    expectEveryLinkLeadsToAFile(site);
    // Past the limit come only the contents, the page that says so and the text's stand-in.
    EXPECT_LE(bytesOf(files) - files.at("index.html").size() - limit_page.size() -
                  files.at(SiteExport::textFile(1)).size(),
              kMostBytes);
    EXPECT_EQ(ExportStamp::stateOf(fileBytes(site / kStamp)), ExportStamp::kFinished);
}

// An archive bomb: a small archive whose one member inflates to megabytes of lines, named by
// every entry of the catalogue in a different spelling. The export writes it once, up to the
// limit, and stops there.
TEST(ExportBounds, AnArchiveBombNamedByEveryEntryIsWrittenOnceUpToTheLimit) {
    testing::TempFolder scratch;
    std::vector<std::string> entries;
    for (int entry = 1; entry <= 100; ++entry) {
        entries.push_back(entry % 2 == 0 ? "BOMB.TXT    Entry " + std::to_string(entry)
                                         : "bomb.txt");
    }
    testing::ZipBuilder archive;
    archive.add("VIEW.DAT", testing::catalogue(entries));
    archive.add("BOMB.TXT", articleOfLines(200000));  // 17 MB of lines
    ASSERT_TRUE(archive.write(scratch / "bomb.zip"));
    ASSERT_LT(fs::file_size(scratch / "bomb.zip"), 1u << 20);

    constexpr std::uint64_t kMostBytes = 300 * 1024;
    PosixZipFileSystem files;
    PosixOutputFolder out(scratch / "site");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runExport(files, scratch / "bomb.zip", out, {kMostBytes}), kExportTooLargeStatus);
    ::testing::internal::GetCapturedStderr();
    for (const auto& [name, content] : siteFiles(scratch / "site")) {
        EXPECT_TRUE(name == "index.html" || name == "zelk.css" || name.starts_with("article-1"))
            << name;
    }
    EXPECT_LT(bytesOf(siteFiles(scratch / "site")), kMostBytes + 16 * 1024);
}

// Entries that name one file, however they spell it (the field holds 11 characters), lead to
// its one set of pages.
TEST(ExportBounds, AnArticleNamedAgainIsWrittenOnceAndLinkedFromEveryEntry) {
    testing::TempFolder scratch;
    scratch.writeFile("M/VIEW.DAT",
                      testing::catalogue({"O.TXT       First", "o.txt", "O.TXT       Again",
                                          "..\\M\\O.TXT", "TWO.TXT     Second"}));
    scratch.writeFile("M/O.TXT", articleOfLines(30));
    scratch.writeFile("M/TWO.TXT", testing::dosText({"the second"}));
    PosixZipFileSystem files;
    ASSERT_EQ(testing::exportInto(files, scratch / "M", scratch / "site"), 0);

    const auto site = siteFiles(scratch / "site");
    for (int entry = 2; entry <= 4; ++entry) {
        EXPECT_EQ(site.count(SiteExport::pageFile(entry, 1)), 0u) << entry;
        EXPECT_EQ(site.count(SiteExport::textFile(entry)), 0u) << entry;
    }
    EXPECT_EQ(site.count(SiteExport::pageFile(1, 2)), 1u);
    EXPECT_EQ(site.count(SiteExport::pageFile(5, 1)), 1u);
    const std::string first = SiteExport::pageFile(1, 1);
    EXPECT_EQ(testing::links(site.at("index.html")),
              (std::vector<std::string>{"zelk.css", first, first, first, first,
                                        SiteExport::pageFile(5, 1)}));
}

// Whatever an entry's spelling, a file that really lies outside the magazine's folder (up the
// tree, through a link, out of the archive) is not published: its entry gets a page that says
// so. One that leads back inside is exported. A root path and a drive start inside the
// magazine's folder, or name nothing: the viewer's own report.
TEST(ExportBounds, FilesOutsideTheMagazineAreNotExported) {
    const std::string kSecret = "machine: example.org login ann password hunter2";
    enum class Page { kArticle, kNotExported, kReport };
    struct Case {
        const char* what;
        std::string entry;  // the field's 11 characters
        Page page;
    };
    const std::vector<Case> cases = {
        {"inside", "INSIDE.TXT", Page::kArticle},
        {"up and back inside", "..\\M\\I.TXT", Page::kArticle},
        {"up the tree", "..\\S.TXT", Page::kNotExported},
        {"through a link inside", "LINKED.TXT", Page::kNotExported},
        {"from the root", "\\ETC\\PASSWD", Page::kReport},
        {"a drive", "C:\\S.TXT", Page::kReport},
    };
    for (const bool in_archive : {false, true}) {
        SCOPED_TRACE(in_archive ? "a magazine in its archive" : "a magazine folder");
        testing::TempFolder scratch;
        scratch.writeFile("S.TXT", kSecret + "\r\n");
        std::vector<std::string> entries;
        for (const Case& c : cases) entries.push_back(c.entry);
        std::string magazine = scratch / "M";
        if (in_archive) {
            // The archive's top is the magazine's folder; ".." there leads to the disk.
            testing::ZipBuilder archive;
            archive.add("VIEW.DAT", testing::catalogue(entries));
            archive.add("INSIDE.TXT", testing::dosText({"the magazine's own"}));
            archive.add("I.TXT", testing::dosText({"the magazine's own"}));
            ASSERT_TRUE(archive.write(scratch / "M.ZIP"));
            magazine = scratch / "M.ZIP";
        } else {
            scratch.writeFile("M/VIEW.DAT", testing::catalogue(entries));
            scratch.writeFile("M/INSIDE.TXT", testing::dosText({"the magazine's own"}));
            scratch.writeFile("M/I.TXT", testing::dosText({"the magazine's own"}));
            scratch.makeLink("M/LINKED.TXT", "../S.TXT");
        }
        PosixZipFileSystem files;
        ::testing::internal::CaptureStderr();
        const int status = testing::exportInto(files, magazine, scratch / "site");
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, kExportFailuresStatus) << said;

        const auto site = siteFiles(scratch / "site");
        for (const auto& [name, content] : site) {
            EXPECT_FALSE(contains(content, "hunter2")) << name;
            EXPECT_FALSE(contains(content, "root:")) << name;
        }
        for (std::size_t entry = 1; entry <= cases.size(); ++entry) {
            const Case& c = cases[entry - 1];
            SCOPED_TRACE(c.what);
            // In the archive, "..\M\I.TXT" leads out of it, and no member is a link: the
            // viewer's own error 53 for a name that is no member's.
            Page expected = c.page;
            if (in_archive && c.entry.starts_with("..\\M")) expected = Page::kReport;
            if (in_archive && c.entry == "LINKED.TXT") expected = Page::kReport;
            const int article = static_cast<int>(entry);
            const std::string& page = site.at(SiteExport::pageFile(article, 1));
            EXPECT_EQ(contains(page, "Not exported"), expected == Page::kNotExported) << page;
            EXPECT_EQ(contains(page, "pgm-ctr"), expected == Page::kReport) << page;
            EXPECT_EQ(site.count(SiteExport::textFile(article)) == 1, expected == Page::kArticle);
            const std::string named = "article " + std::to_string(article) + " (";
            EXPECT_EQ(contains(said, named), expected != Page::kArticle) << said;
        }
        expectEveryLinkLeadsToAFile(scratch / "site");
    }
}

// A link to a folder is refused as OUT in every spelling the system would follow it by, and
// the folder it leads to is left as it was; a new folder spelt so is made and written.
TEST(ExportBounds, OutIsTheSamePathWithATrailingSlashOrDot) {
    MemoryFileSystem magazine;
    magazine.addFile("VIEW.DAT", testing::catalogue({"ONLYONE.TXT The only one"}));
    magazine.addFile("ONLYONE.TXT", testing::dosText({"one line"}));
    for (const char* spelling : {"lnk", "lnk/", "lnk/.", "lnk//", "lnk/./", "lnk/./."}) {
        SCOPED_TRACE(spelling);
        testing::TempFolder scratch;
        scratch.makeFolder("empty");
        scratch.makeLink("lnk", "empty");
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(testing::exportInto(magazine, "", scratch / spelling), kExportNotWrittenStatus);
        ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(fs::is_empty(scratch / "empty"));
    }
    for (const char* spelling : {"site/", "site/."}) {
        SCOPED_TRACE(spelling);
        testing::TempFolder scratch;
        EXPECT_EQ(testing::exportInto(magazine, "", scratch / spelling), 0);
        EXPECT_TRUE(fs::is_regular_file(scratch / "site/index.html"));
    }
}

// A folder that fails every write once so many bytes went in, after writing as much of the
// failing write as fits, as a full disk does.
class FillingFolder : public OutputFolder {
  public:
    FillingFolder(const std::string& path, std::uint64_t room) : folder_(path), room_(room) {}

    const std::string& name() const override { return folder_.name(); }
    std::string open(Found& found) override { return folder_.open(found); }
    std::optional<std::string> readFile(std::string_view file, std::size_t limit) override {
        return folder_.readFile(file, limit);
    }
    std::string removeFile(std::string_view file) override { return folder_.removeFile(file); }
    std::string writeFile(std::string_view file, std::string_view bytes) override {
        return fill(bytes, [&](std::string_view part) { return folder_.writeFile(file, part); });
    }
    std::string appendFile(std::string_view file, std::string_view bytes) override {
        return fill(bytes, [&](std::string_view part) { return folder_.appendFile(file, part); });
    }
    std::string renameFile(std::string_view from, std::string_view to) override {
        return folder_.renameFile(from, to);
    }

  private:
    std::string fill(std::string_view bytes,
                     const std::function<std::string(std::string_view)>& put) {
        const auto fitting = static_cast<std::size_t>(std::min<std::uint64_t>(room_, bytes.size()));
        room_ -= fitting;
        const std::string put_failure = put(bytes.substr(0, fitting));
        if (!put_failure.empty()) return put_failure;
        if (fitting < bytes.size()) return folder_.name() + ": No space left on device";
        return {};
    }

    PosixOutputFolder folder_;
    std::uint64_t room_;
};

// Wherever the disk fills, the export ends with status 3, every file of the site that is there
// is whole (as a complete export writes it), and the mark says the export is unfinished. The
// next export clears what the failed one left.
TEST(ExportBounds, AFailedExportLeavesNoHalfFile) {
    MemoryFileSystem magazine;
    testing::addAwkwardMagazine(magazine);
    testing::TempFolder scratch;
    ASSERT_EQ(testing::exportInto(magazine, "", scratch / "whole"), 0);
    const auto whole = siteFiles(scratch / "whole");
    std::uint64_t all_bytes = 0;
    for (const auto& entry : fs::directory_iterator(scratch / "whole")) {
        all_bytes += fs::file_size(entry.path());
    }
    // The mark grows as the files are written: the disk fills at points all along the way.
    constexpr std::uint64_t kPoints = 60;
    for (std::uint64_t room = 0; room < all_bytes; room += all_bytes / kPoints + 1) {
        SCOPED_TRACE(::testing::Message() << "full after " << room << " bytes");
        const fs::path site = scratch / ("site-" + std::to_string(room));
        FillingFolder out(site.string(), room);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(runExport(magazine, std::string(), out), kExportNotWrittenStatus);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        if (!fs::exists(site)) continue;
        for (const auto& [name, content] : siteFiles(site)) {
            ASSERT_EQ(whole.count(name), 1u) << name << " is no file of the site";
            EXPECT_EQ(content, whole.at(name)) << name;
        }
        if (fs::exists(site / kStamp)) {
            EXPECT_EQ(ExportStamp::stateOf(fileBytes(site / kStamp)), ExportStamp::kUnfinished);
            PosixOutputFolder again(site.string());
            ASSERT_EQ(runExport(magazine, std::string(), again), 0);
            EXPECT_EQ(siteFiles(site), whole);
        }
    }
}

// The real program, each file it writes limited in size (as `ulimit -f`): the text file that
// does not fit fails, and nothing of it is left under its name.
TEST(ExportBounds, AFileTooLargeForTheDiskLeavesNoHalfFile) {
    testing::TempFolder scratch;
    scratch.writeFile("MAG/VIEW.DAT", testing::catalogue({"LONG.TXT    Long"}));
    scratch.writeFile("MAG/LONG.TXT", articleOfLines(1500));  // a text file of 120 KB
    testing::ProgramRun run;
    run.argv = {testing::viewerProgram(), "--export", scratch / "site", scratch / "MAG"};
    run.environment = testing::headlessEnvironment();
    run.file_size_bytes = 64 * 1024;
    const testing::ProgramEnd end = testing::runProgram(run);
    EXPECT_EQ(end.status, kExportNotWrittenStatus);
    EXPECT_EQ(std::count(end.standard_error.begin(), end.standard_error.end(), '\n'), 1)
        << end.standard_error;
    EXPECT_TRUE(contains(end.standard_error, "the export was not finished"));
    const fs::path site = scratch / "site";
    EXPECT_FALSE(fs::exists(site / SiteExport::textFile(1)));
    EXPECT_TRUE(fs::exists(site / SiteExport::pictureFile(1, 63)));
    EXPECT_EQ(ExportStamp::stateOf(fileBytes(site / kStamp)), ExportStamp::kUnfinished);
}

}  // namespace
}  // namespace zelk
