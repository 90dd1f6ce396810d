// The exported site as a whole: its links, its pages against the pager's, the articles that
// stop the viewer, the folder it may write and what it leaves alone there.

#include "export/site_export.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/display/colour.h"
#include "core/errors/error_number.h"
#include "core/input/key_press.h"
#include "export/export_command.h"
#include "export_fixture.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_platform.h"
#include "platform/memory/memory_printer_port.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_output_folder.h"
#include "platform/zip/posix_zip_file_system.h"
#include "support/file_bytes.h"
#include "support/png_image.h"
#include "support/screen_reader.h"
#include "support/temp_folder.h"
#include "support/zip_builder.h"
#include "viewer/viewer.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;

constexpr std::string_view kStamp = ".zelk-export";

std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The viewer itself, run on the in-memory platform by a reader who types an empty directory,
// goes down to the entry, opens it and presses Enter on this many pages.
class ReaderRun {
  public:
    ReaderRun(FileSystem& files, int entry, int enters_in_article) : files_(files) {
        platform_->type(KeyPress::character(key::kEnter));
        platform_->type(KeyPress::character(key::kEnter));
        for (int down = 1; down < entry; ++down) platform_->type(KeyPress::extended(scan::kDown));
        platform_->type(KeyPress::character(key::kEnter));
        for (int page = 0; page < enters_in_article; ++page)
            platform_->type(KeyPress::character(key::kEnter));
    }
    // The screen the viewer waits on after the keys.
    const Framebuffer& screen() {
        Viewer viewer(*platform_, files_, printer_);
        EXPECT_THROW(viewer.run(), ScriptExhausted);
        return platform_->lastFrame();
    }
    // The report line of the error stop the keys lead to.
    std::string report() {
        Viewer viewer(*platform_, files_, printer_);
        EXPECT_NE(viewer.run(), 0);
        return platform_->startScreenText().substr(1);
    }

  private:
    FileSystem& files_;
    std::unique_ptr<MemoryPlatform> platform_ = std::make_unique<MemoryPlatform>();
    MemoryPrinterPort printer_;
};

TEST(ExportedSite, ContentsLinkEveryEntryAndEveryLinkLeadsToAFileOfTheSite) {
    testing::TempFolder scratch;
    const fs::path site = scratch / "site";
    PosixFileSystem host;
    ASSERT_EQ(testing::exportInto(host, testing::sampleFolder(), site), 0);

    const std::string index = fileBytes(site / "index.html");
    std::vector<std::string> expected = {"zelk.css"};
    for (int article = 1; article <= 12; ++article)
        expected.push_back(SiteExport::pageFile(article, 1));
    EXPECT_EQ(testing::links(index), expected);
    EXPECT_TRUE(contains(index, ">HISTORY.TXT Feature: the long life of the plain text file</a>"));

    // Nothing comes from elsewhere: every link of every page names a file beside it.
    for (const std::string& file : filesIn(site)) {
        if (!file.ends_with(".html")) continue;
        SCOPED_TRACE(file);
        for (const std::string& link : testing::links(fileBytes(site / file))) {
            EXPECT_TRUE(fs::is_regular_file(site / link)) << link;
            EXPECT_EQ(link.find_first_of("/:"), std::string::npos) << link;
        }
    }
    const std::string css = fileBytes(site / "zelk.css");
    EXPECT_FALSE(contains(css, "url(\"http")) << "the font is inside the style sheet";
}

// The feature's pages are exactly the screens a reader pages through, and Enter on the last
// one brings back the contents.
TEST(ExportedSite, HoldsExactlyThePagesThePagerShows) {
    testing::TempFolder scratch;
    const fs::path site = scratch / "site";
    PosixFileSystem host;
    ASSERT_EQ(testing::exportInto(host, testing::sampleFolder(), site), 0);

    MemoryFileSystem magazine;
    for (const auto& entry : fs::directory_iterator(testing::sampleFolder()))
        magazine.addFile(entry.path().filename().string(), fileBytes(entry.path()));
    constexpr int kFeature = 2;
    int pages = 0;
    while (fs::exists(site / SiteExport::pictureFile(kFeature, pages + 1))) ++pages;
    ASSERT_GT(pages, 2);
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const testing::PngReadResult picture =
            testing::readPng(site / SiteExport::pictureFile(kFeature, page));
        ASSERT_TRUE(picture.frame) << picture.error;
        EXPECT_TRUE(ReaderRun(magazine, kFeature, page - 1).screen() == *picture.frame);
    }
    ReaderRun past_the_end(magazine, kFeature, pages);
    const Framebuffer& after_last = past_the_end.screen();
    EXPECT_EQ(testing::rowTrimmed(after_last, 1),
              "EDITOR.TXT  Editorial: welcome to the first issue");
}

// A missing article and one whose disk fails on its second page each get a page with the
// report the viewer stops with; the export goes on with the rest and ends with status 1.
TEST(ExportedSite, ArticlesThatStopTheViewerGetThePageOfTheirReport) {
    std::vector<std::string> broken_lines;
    for (int line = 1; line <= 40; ++line) broken_lines.push_back("line " + std::to_string(line));
    MemoryFileSystem magazine;
    magazine.addFile("VIEW.DAT", testing::catalogue({"FIRSTOK.TXT First", "MISSING.TXT Lost",
                                                     "BROKEN1.TXT Fails", "LASTOK1.TXT Last"}));
    magazine.addFile("FIRSTOK.TXT", testing::dosText({"the first article"}));
    magazine.addFile("BROKEN1.TXT", testing::dosText(broken_lines));
    // Page 1 takes the first 24 lines, a little over 200 bytes; the third block fails.
    magazine.failReadAfter("BROKEN1.TXT", 256, error::kDiskMediaError);
    magazine.addFile("LASTOK1.TXT", testing::dosText({"the last article"}));

    testing::TempFolder scratch;
    const fs::path site = scratch / "site";
    ASSERT_EQ(testing::exportInto(magazine, "", site), kExportFailuresStatus);

    const std::string missing = ReaderRun(magazine, 2, 0).report();
    const std::string broken = ReaderRun(magazine, 3, 1).report();
    EXPECT_EQ(missing.rfind("Error 53 at pgm-ctr: ", 0), 0u) << missing;
    EXPECT_EQ(broken.rfind("Error 72 at pgm-ctr: ", 0), 0u) << broken;

    const std::string missing_page = fileBytes(site / SiteExport::pageFile(2, 1));
    EXPECT_TRUE(contains(missing_page, "<span class=\"c7\">" + missing + "</span>"));
    EXPECT_FALSE(fs::exists(site / SiteExport::pictureFile(2, 1)));
    EXPECT_FALSE(fs::exists(site / SiteExport::textFile(2)));

    EXPECT_TRUE(contains(fileBytes(site / SiteExport::pageFile(3, 1)), "line 24"));
    EXPECT_TRUE(contains(fileBytes(site / SiteExport::pageFile(3, 1)),
                         "href=\"" + SiteExport::pageFile(3, 2) + "\" rel=\"next\""));
    EXPECT_TRUE(contains(fileBytes(site / SiteExport::pageFile(3, 2)), broken));
    EXPECT_EQ(fileBytes(site / SiteExport::textFile(3)).rfind("line 1\nline 2\n", 0), 0u);

    EXPECT_TRUE(contains(fileBytes(site / SiteExport::pageFile(4, 1)), "the last article"));
    const auto index_links = testing::links(fileBytes(site / "index.html"));
    EXPECT_EQ(index_links.size(), 5u) << "the style sheet and four entries";
}

// The links under a page, in order, as (text, href) pairs, and the page's position.
struct Navigation {
    std::string position;
    std::vector<std::pair<std::string, std::string>> links;
};

Navigation navigationOf(const std::string& html) {
    Navigation found;
    const auto nav = html.find("<nav>");
    const auto end = html.find("</nav>");
    if (nav == std::string::npos || end == std::string::npos) return found;
    const std::string bar = html.substr(nav, end - nav);
    constexpr std::string_view kPosition = "<span class=\"position\">";
    if (const auto at = bar.find(kPosition); at != std::string::npos) {
        const auto start = at + kPosition.size();
        found.position = bar.substr(start, bar.find("</span>", start) - start);
    }
    const std::vector<std::string> hrefs = testing::links(bar);
    std::size_t from = 0;
    for (const std::string& href : hrefs) {
        const auto text_start = bar.find('>', bar.find("href=\"" + href + "\"", from)) + 1;
        const auto text_end = bar.find("</a>", text_start);
        found.links.emplace_back(bar.substr(text_start, text_end - text_start), href);
        from = text_end;
    }
    return found;
}

// Every page of an article says which of how many it is, and leads to the contents, the pages
// beside it and the next article: the next entry's pages, whatever they are (a report, another
// entry's pages), and none after the last.
TEST(ExportedSite, EveryPageSaysWhichOfHowManyAndLeadsToItsNeighbours) {
    MemoryFileSystem magazine;
    testing::addAwkwardMagazine(magazine);
    magazine.addFile("VIEW.DAT", testing::catalogue({"LONGONE.TXT Long", "MISSING.TXT Lost",
                                                     "LONGONE.TXT Again", "WRAPPED.TXT Last"}));
    testing::TempFolder scratch;
    const fs::path site = scratch / "site";
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(testing::exportInto(magazine, "", site), kExportFailuresStatus);
    ::testing::internal::GetCapturedStderr();

    int long_pages = 0;
    while (fs::exists(site / SiteExport::pageFile(1, long_pages + 1))) ++long_pages;
    ASSERT_GE(long_pages, 2);
    const std::string of_long = " of " + std::to_string(long_pages);
    using Links = std::vector<std::pair<std::string, std::string>>;
    const std::string contents = "index.html";
    const struct {
        int article;
        int page;
        Navigation expected;
    } pages[] = {
        {1,
         1,
         {"page 1" + of_long, Links{{"Contents", contents},
                                    {"Next page", SiteExport::pageFile(1, 2)},
                                    {"Text", SiteExport::textFile(1)},
                                    {"Picture", SiteExport::pictureFile(1, 1)},
                                    {"Next article", SiteExport::pageFile(2, 1)}}}},
        {1,
         long_pages,
         {"page " + std::to_string(long_pages) + of_long,
          Links{{"Contents", contents},
                {"Previous page", SiteExport::pageFile(1, long_pages - 1)},
                {"Text", SiteExport::textFile(1)},
                {"Picture", SiteExport::pictureFile(1, long_pages)},
                {"Next article", SiteExport::pageFile(2, 1)}}}},
        // The third entry names the first's file: its pages are the first's.
        {2,
         1,
         {"page 1 of 1",
          Links{{"Contents", contents}, {"Next article", SiteExport::pageFile(1, 1)}}}},
        {4,
         1,
         {"page 1 of 1", Links{{"Contents", contents},
                               {"Text", SiteExport::textFile(4)},
                               {"Picture", SiteExport::pictureFile(4, 1)}}}},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(SiteExport::pageFile(page.article, page.page));
        const std::string html = fileBytes(site / SiteExport::pageFile(page.article, page.page));
        const Navigation navigation = navigationOf(html);
        EXPECT_EQ(navigation.position, page.expected.position);
        EXPECT_EQ(navigation.links, page.expected.links);
        EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n", 0), 0u);
    }
    EXPECT_FALSE(fs::exists(site / SiteExport::pageFile(3, 1)));
}

TEST(ExportedSite, ContentsThatStopTheViewerAreReportedOnTheContentsPage) {
    MemoryFileSystem magazine;
    magazine.addFile("VIEW.DAT", testing::dosText({"3", "ONE.TXT"}));  // two entry lines short
    testing::TempFolder scratch;
    const fs::path site = scratch / "site";
    ASSERT_EQ(testing::exportInto(magazine, "", site), kExportFailuresStatus);
    const std::string index = fileBytes(site / "index.html");
    EXPECT_TRUE(contains(index, "Error 62 at pgm-ctr: ")) << index;
    EXPECT_EQ(testing::links(index), std::vector<std::string>{"zelk.css"});
}

// The text file and the picture's metadata hold the text as the screen shows it, the PC's
// symbols included; the picture's palette is the page's two colours, black and the text's
// bright white, exactly, one bit a pixel.
TEST(ExportedSite, TextAndPictureHoldTheCharactersTheScreenShows) {
    MemoryFileSystem magazine;
    magazine.addFile("VIEW.DAT", testing::catalogue({"SYMBOLS.TXT Symbols"}));
    magazine.addFile("SYMBOLS.TXT",
                     testing::dosText({std::string("\x01\x02 lone\x0Alf\x09tab \0nul", 19) +
                                           " \xB0\xB1\xB2\xDB\xFF<&>",
                                       "caf\x82"}));
    testing::TempFolder scratch;
    const fs::path site = scratch / "site";
    ASSERT_EQ(testing::exportInto(magazine, "", site), 0);

    const std::string shown =
        "\u263A\u263B lone\u25D9lf\u25CBtab  nul \u2591\u2592\u2593\u2588\u00A0<&>\ncaf\u00E9\n";
    EXPECT_EQ(fileBytes(site / SiteExport::textFile(1)), shown);
    EXPECT_TRUE(
        contains(fileBytes(site / SiteExport::pageFile(1, 1)), "\u2588\u00A0&lt;&amp;&gt;</span>"));

    const std::string picture_file = (site / SiteExport::pictureFile(1, 1)).string();
    std::FILE* picture = std::fopen(picture_file.c_str(), "rb");
    ASSERT_NE(picture, nullptr);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, picture);
    png_read_info(png, info);
    EXPECT_EQ(png_get_bit_depth(png, info), 1);
    EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_PALETTE);
    png_colorp palette = nullptr;
    int colours = 0;
    png_get_PLTE(png, info, &palette, &colours);
    ASSERT_EQ(colours, 2);
    EXPECT_EQ(std::vector<int>({palette[0].red, palette[0].green, palette[0].blue}),
              std::vector<int>({0x00, 0x00, 0x00}));
    EXPECT_EQ(std::vector<int>({palette[1].red, palette[1].green, palette[1].blue}),
              std::vector<int>({0xFF, 0xFF, 0xFF}));
    png_textp texts = nullptr;
    const int count = png_get_text(png, info, &texts, nullptr);
    std::optional<std::string> description;
    for (int i = 0; i < count; ++i) {
        if (std::string_view(texts[i].key) == "Description") description = texts[i].text;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(picture);
    EXPECT_EQ(description, shown);
}

// A second export over the first leaves only its own files and whatever a person added.
TEST(ExportedSite, SecondExportReplacesTheFirst) {
    testing::TempFolder scratch;
    const fs::path site = scratch / "site";
    MemoryFileSystem first;
    testing::addAwkwardMagazine(first);
    ASSERT_EQ(testing::exportInto(first, "", site), 0);
    ASSERT_TRUE(fs::exists(site / SiteExport::pageFile(3, 2)));
    scratch.writeFile("site/NOTES.TXT", "mine");

    MemoryFileSystem second;
    second.addFile("VIEW.DAT", testing::catalogue({"ONLYONE.TXT The only one"}));
    second.addFile("ONLYONE.TXT", testing::dosText({"one line"}));
    ASSERT_EQ(testing::exportInto(second, "", site), 0);

    const std::set<std::string> expected = {
        std::string(kStamp),    "zelk.css",      "index.html", "article-1-page-1.html",
        "article-1-page-1.png", "article-1.txt", "NOTES.TXT"};
    EXPECT_EQ(filesIn(site), expected);
    EXPECT_EQ(fileBytes(site / "NOTES.TXT"), "mine");
    EXPECT_TRUE(contains(fileBytes(site / SiteExport::pageFile(1, 1)), "one line"));
}

// Nothing is written through a link or a second name planted in an earlier export, whether
// the earlier export listed the name or not, and a listed name that leads out of the folder is
// not removed.
TEST(ExportedSite, WritesNothingOutsideItsFolder) {
    testing::TempFolder scratch;
    const fs::path site = scratch / "site";
    MemoryFileSystem magazine;
    magazine.addFile("VIEW.DAT", testing::catalogue({"ONLYONE.TXT The only one"}));
    magazine.addFile("ONLYONE.TXT", testing::dosText({"one line"}));
    ASSERT_EQ(testing::exportInto(magazine, "", site), 0);

    scratch.writeFile("outside.txt", "keep");
    scratch.writeFile("hard.txt", "keep too");
    const auto plantLink = [&](const std::string& file) {
        fs::remove(site / file);
        fs::create_symlink("../outside.txt", site / file);
    };
    const auto plantHardLink = [&](const std::string& file) {
        fs::remove(site / file);
        ASSERT_EQ(::link((scratch / "hard.txt").c_str(), (site / file).string().c_str()), 0);
    };
    plantLink("index.html");                // listed by the first export
    plantLink(SiteExport::pageFile(2, 1));  // not listed: only the second export makes it
    plantHardLink(SiteExport::pictureFile(1, 1));
    plantHardLink(SiteExport::pictureFile(2, 1));
    std::FILE* stamp = std::fopen((site / kStamp).string().c_str(), "a");
    ASSERT_NE(stamp, nullptr);
    std::fputs("../outside.txt\n", stamp);
    std::fclose(stamp);

    magazine.addFile("VIEW.DAT", testing::catalogue({"ONLYONE.TXT One", "ANOTHER.TXT Two"}));
    magazine.addFile("ANOTHER.TXT", testing::dosText({"another line"}));
    ASSERT_EQ(testing::exportInto(magazine, "", site), 0);
    EXPECT_EQ(fileBytes(scratch / "outside.txt"), "keep");
    EXPECT_EQ(fileBytes(scratch / "hard.txt"), "keep too");
    for (const std::string& file : {std::string("index.html"), SiteExport::pageFile(2, 1),
                                    SiteExport::pictureFile(1, 1), SiteExport::pictureFile(2, 1)}) {
        SCOPED_TRACE(file);
        struct stat status {};
        ASSERT_EQ(::lstat((site / file).c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_nlink, 1u);
    }
    EXPECT_TRUE(contains(fileBytes(site / SiteExport::pageFile(2, 1)), "another line"));
}

// OUT is refused unless it is new, empty or an earlier export; a refusal leaves it as it was.
TEST(ExportedSite, RefusesAFolderThatIsNoExport) {
    struct Case {
        const char* what;
        void (*prepare)(const testing::TempFolder& scratch);
        std::string out;
        int status;
    };
    const Case cases[] = {
        {"a folder of other files",
         [](const testing::TempFolder& s) { s.writeFile("site/notes.txt", "mine"); }, "site",
         kExportNotWrittenStatus},
        {"a file", [](const testing::TempFolder& s) { s.writeFile("site", "mine"); }, "site",
         kExportNotWrittenStatus},
        {"a link to a folder",
         [](const testing::TempFolder& s) {
             s.makeFolder("real");
             s.makeLink("site", "real");
         },
         "site", kExportNotWrittenStatus},
        {"a name with a control character",
         [](const testing::TempFolder& s) { s.writeFile("site\x1B[2J", "mine"); }, "site\x1B[2J",
         kExportNotWrittenStatus},
        {"an empty folder", [](const testing::TempFolder& s) { s.makeFolder("site"); }, "site", 0},
        {"a new folder", [](const testing::TempFolder&) {}, "site", 0},
    };
    MemoryFileSystem magazine;
    magazine.addFile("VIEW.DAT", testing::catalogue({"ONLYONE.TXT The only one"}));
    magazine.addFile("ONLYONE.TXT", testing::dosText({"one line"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempFolder scratch;
        c.prepare(scratch);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(testing::exportInto(magazine, "", scratch / c.out), c.status);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find('\x1B'), std::string::npos) << said;
        if (c.status == 0) continue;
        EXPECT_FALSE(fs::exists(scratch / "site/index.html"));
        EXPECT_FALSE(fs::exists(scratch / "real/index.html"));
        if (fs::is_regular_file(scratch / c.out)) {
            EXPECT_EQ(fileBytes(scratch / c.out), "mine");
        }
    }
}

// No MAGAZINE, or one without a catalogue, is a mistake on the command line: status 2, and
// OUT is not made.
// A magazine as its readers get it, a ZIP archive packed with its top folder, makes the same
// site as the folder it was packed from.
TEST(ExportedSite, AMagazineInItsArchiveMakesTheSiteOfItsFolder) {
    testing::TempFolder scratch;
    const fs::path root(scratch.path());
    testing::ZipBuilder archive;
    for (const auto& entry : fs::directory_iterator(testing::sampleFolder())) {
        archive.add("ZELK/" + entry.path().filename().string(), fileBytes(entry.path()));
    }
    ASSERT_TRUE(archive.write((root / "ZELK.ZIP").string()));

    PosixFileSystem folder_files;
    ASSERT_EQ(testing::exportInto(folder_files, testing::sampleFolder(), root / "from-folder"), 0);
    PosixZipFileSystem archive_files;
    ASSERT_EQ(
        testing::exportInto(archive_files, (root / "ZELK.ZIP").string(), root / "from-archive"), 0);

    const auto written = filesIn(root / "from-folder");
    EXPECT_EQ(filesIn(root / "from-archive"), written);
    for (const std::string& file : written) {
        if (file == kStamp) continue;
        SCOPED_TRACE(file);
        EXPECT_EQ(fileBytes(root / "from-archive" / file), fileBytes(root / "from-folder" / file));
    }
}

TEST(ExportedSite, MagazineMissingOrWithoutCatalogueIsACommandLineMistake) {
    testing::TempFolder scratch;
    MemoryFileSystem empty;
    PosixOutputFolder out(scratch / "site");
    EXPECT_EQ(runExport(empty, std::nullopt, out), 2);
    EXPECT_EQ(testing::exportInto(empty, "", scratch / "site"), 2);
    EXPECT_FALSE(fs::exists(scratch / "site"));
}

}  // namespace
}  // namespace zelk
