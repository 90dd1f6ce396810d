/*
 * Drives the article pager over an in-memory screen, keyboard, file system and printer, and
 * compares what each page shows with what it prints. PagerRig holds those parts; a test fills in
 * the article and the state, queues all keys, and only then calls run, which works through the
 * script to the last page. The helpers lay text out in rows of 80 so that a screen frame and a
 * printed page can be compared row by row. Later tests cover failures, the choice of the file, and
 * lines that wrap or outgrow the screen.
 */
#include "reader/article_pager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/console/console.h"
#include "core/console/printer.h"
#include "core/console/viewer_state.h"
#include "core/errors/error_number.h"
#include "core/errors/location.h"
#include "core/input/key_press.h"
#include "core/ports/printer_port.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_platform.h"
#include "platform/memory/memory_printer_port.h"
#include "support/expect_fatal.h"
#include "support/screen_reader.h"

namespace zelk {
namespace {

using testing::expectFatal;
using testing::rowColours;
using testing::rowText;
using testing::rowTrimmed;
using testing::screenText;

// Joined with the entry's name this reaches MAG/FIRST.TXT, although the case and the separator
// differ from the stored name.
constexpr char kDirectory[] = "mag\\";
// The first 11 characters name the file; the name rules drop the blanks after the name.
constexpr char kEntry[] = "FIRST.TXT  First steps";
constexpr char kArticleName[] = "MAG/FIRST.TXT";
// Pages fill at most 29 of these rows: a line end written on row 30 would scroll the first row
// away.
constexpr int kRows = 30;
constexpr int kColumns = 80;
constexpr char kLineEnd[] = "\r\n";

const KeyPress kEnter = KeyPress::character(key::kEnter);
const KeyPress kCapitalP = KeyPress::character(key::kCapitalP);
const KeyPress kSmallP = KeyPress::character(key::kSmallP);

// The pager on the in-memory platform, over one article, with a screen already drawn on, as the
// menu leaves it.
struct PagerRig {
    // Leaves "Contents" on row 1 and the cursor on row 2, so a test can tell a page that was
    // cleared first from one drawn over the old screen, and a run that stopped before drawing from
    // one that did not.
    explicit PagerRig(std::string article) {
        platform.keepFrames();
        console.open();
        console.write("Contents");
        console.endLine();
        state.magazine_directory = kDirectory;
        // Entries count from 1, in step with the selection, so a selection of 1.0 means this one.
        state.entries[1] = kEntry;
        state.selection = 1.0f;
        files.addFile(kArticleName, std::move(article));
    }
    // Each call makes a new pager, but the state belongs to the rig, so a test can read line_count
    // from it afterwards.
    void run() { ArticlePager(console, files, printer).run(state); }
    // Queues keys for the waits to come; it has to be called before run, which takes them one
    // after another.
    void type(std::initializer_list<KeyPress> keys) {
        for (const KeyPress& key : keys) platform.type(key);
    }
    const std::vector<Framebuffer>& pages() const { return platform.frames(); }

    // Members are built in the order they are declared, so platform and port must stay above the
    // console and the printer that are made from them.
    MemoryPlatform platform;
    MemoryFileSystem files;
    MemoryPrinterPort port;
    Printer printer{port};
    Console console{platform};
    ViewerState state;
};

std::string numberedLine(int number) {
    return "Line " + std::to_string(number);
}

// Lines first to last, each followed by the separator.
std::string numberedLines(int first, int last, const std::string& separator) {
    std::string text;
    for (int number = first; number <= last; ++number) text += numberedLine(number) + separator;
    return text;
}

std::string padded(const std::string& row) {
    // The row must not be longer than 80 characters: the subtraction is unsigned and would wrap to
    // a huge length.
    return row + std::string(kColumns - row.size(), ' ');
}

// A printed page cut at its line ends: for printable text these are the rows of the screen, as
// both break after 80 characters and give an exact multiple of 80 an empty row after it.
std::vector<std::string> printedRows(const std::string& page) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    for (std::size_t end; (end = page.find(kLineEnd, start)) != std::string::npos; start = end + 2)
        rows.push_back(page.substr(start, end - start));
    // Text after the last line end is in none of the rows, so it must fail here or it would go
    // unnoticed. An empty page gives no rows and passes.
    EXPECT_EQ(start, page.size()) << "a printed page ends with a line end";
    return rows;
}

// The screen rows a text of printable characters takes from row 1 when each line is written
// from column 1 with its line end.
std::vector<std::string> laidOut(const std::vector<std::string>& lines) {
    std::vector<std::string> rows;
    for (const std::string& line : lines) {
        for (std::size_t at = 0; at < line.size(); at += kColumns)
            rows.push_back(line.substr(at, kColumns));
        // A line that fills its last row leaves the cursor on the next one, and its line end then
        // moves down once more. So 80 characters take two rows, 300 take four (80, 80, 80 and 60),
        // and an empty line, for which the loop above adds nothing, takes one.
        if (line.size() % kColumns == 0) rows.push_back("");
    }
    return rows;
}

void expectRows(const Framebuffer& frame, const std::vector<std::string>& rows) {
    // Ends only this helper, not the test that called it.
    ASSERT_LE(rows.size(), static_cast<std::size_t>(kRows));
    for (int row = 1; row <= kRows; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        const std::size_t index = static_cast<std::size_t>(row - 1);
        // Rows past the end of the list must be blank, so text left over from an earlier page
        // fails too.
        EXPECT_EQ(rowText(frame, row), padded(index < rows.size() ? rows[index] : ""));
    }
}

std::string patterned(std::size_t length, std::uint32_t seed) {
    // A fixed seed gives the same letters on each run, and random letters make a row that is lost,
    // doubled or out of place show up in a comparison.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> letter('A', 'Z');
    std::string text(length, ' ');
    for (char& c : text) c = static_cast<char>(letter(random));
    return text;
}

TEST(ArticlePager, EmptyArticleShowsABlankLastPage) {
    // Byte 1A ends the text wherever it stands, so the third article is as empty as the first and
    // "Hidden" never appears.
    for (const std::string article : {"", "\x1A", "\x1AHidden\r\n"}) {
        SCOPED_TRACE(::testing::PrintToString(article));
        PagerRig rig(article);
        // The P falls on a page without lines and must print nothing, not even a line end; the
        // Enter then leaves the pager.
        rig.type({kCapitalP, kEnter});
        rig.run();
        ASSERT_EQ(rig.pages().size(), 1u);
        EXPECT_EQ(screenText(rig.pages()[0]), "");
        EXPECT_EQ(rig.port.allBytes(), "");
        EXPECT_TRUE(rig.port.pages().empty());
        EXPECT_EQ(rig.state.line_count, 0.0f);
        EXPECT_EQ(rig.files.openFiles(), 0);
        EXPECT_EQ(rig.platform.keysLeft(), 0u);
    }
}

TEST(ArticlePager, PagesHoldTwentyFourLinesAndTheNextPageFindsTheEnd) {
    struct Case {
        const char* name;
        std::string article;
        std::vector<std::string> screens;
        // Holds one string for each printed page. A page without lines is not printed, so this
        // list can be one shorter than screens.
        std::vector<std::string> printed;
    };
    const std::string lines_1_24 = numberedLines(1, 24, kLineEnd);
    // A full page of 24 lines does not look ahead, so an article that ends there is followed by a
    // blank page. With one more, empty line the second screen looks the same, but the printer gets
    // a line end for it. A last line without a line end is printed with one.
    const std::vector<Case> cases = {
        {"24 lines", lines_1_24, {numberedLines(1, 24, "\n"), ""}, {lines_1_24}},
        {"25 lines",
         numberedLines(1, 25, kLineEnd),
         {numberedLines(1, 24, "\n"), "Line 25\n"},
         {lines_1_24, "Line 25\r\n"}},
        {"25 lines, the last without a line end",
         numberedLines(1, 24, kLineEnd) + "Line 25",
         {numberedLines(1, 24, "\n"), "Line 25\n"},
         {lines_1_24, "Line 25\r\n"}},
        {"48 lines",
         numberedLines(1, 48, kLineEnd),
         {numberedLines(1, 24, "\n"), numberedLines(25, 48, "\n"), ""},
         {lines_1_24, numberedLines(25, 48, kLineEnd)}},
        {"24 lines and an empty one",
         lines_1_24 + kLineEnd,
         {numberedLines(1, 24, "\n"), ""},
         {lines_1_24, kLineEnd}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PagerRig rig(c.article);
        // One P and one Enter for each expected page.
        for (std::size_t page = 0; page < c.screens.size(); ++page) rig.type({kCapitalP, kEnter});
        rig.run();
        ASSERT_EQ(rig.pages().size(), c.screens.size());
        for (std::size_t page = 0; page < c.screens.size(); ++page) {
            EXPECT_EQ(screenText(rig.pages()[page]), c.screens[page]) << "page " << page + 1;
        }
        EXPECT_EQ(rig.port.pages(), c.printed);
        EXPECT_EQ(rowColours(rig.pages()[0], 1), "FFFF.F" + std::string(kColumns - 6, '.'));
        EXPECT_EQ(rig.files.openFiles(), 0);
    }
}

TEST(ArticlePager, ControlCharactersAreShownAsGlyphsAndPrintedAsTheyAre) {
    // A lone line feed is text, so the second line runs on across it.
    PagerRig rig("A\tB\x0C\x07\r\none\ntwo");
    rig.type({kSmallP, kEnter});
    rig.run();
    ASSERT_EQ(rig.pages().size(), 1u);
    EXPECT_EQ(rowTrimmed(rig.pages()[0], 1), "A\tB\x0C\x07");
    // Five characters take five cells: the tab is not widened, and neither the form feed nor the
    // bell moves the cursor.
    EXPECT_EQ(rowColours(rig.pages()[0], 1).substr(0, 6), "FFFFF.");
    EXPECT_EQ(rowTrimmed(rig.pages()[0], 2), "one\ntwo");
    EXPECT_EQ(rowTrimmed(rig.pages()[0], 3), "");
    EXPECT_EQ(rig.port.allBytes(), "A\tB\x0C\x07\r\none\ntwo\r\n");
}

TEST(ArticlePager, PPrintsThePageAgainInBothWaitsWithoutTouchingTheScreen) {
    PagerRig rig(numberedLines(1, 25, kLineEnd));
    // The first three keys belong to the wait on page one, the rest to the wait on the last page.
    // Both cases of P are tried in each.
    rig.type({kCapitalP, kSmallP, kEnter, kSmallP, kCapitalP, kEnter});
    rig.run();
    const std::string first = numberedLines(1, 24, kLineEnd);
    // Each P sends the whole page again as a printed page of its own.
    EXPECT_EQ(rig.port.pages(),
              (std::vector<std::string>{first, first, "Line 25\r\n", "Line 25\r\n"}));
    EXPECT_EQ(rig.pages().size(), 2u) << "printing redraws nothing";
    EXPECT_EQ(rig.platform.keysLeft(), 0u);
}

TEST(ArticlePager, KeysOtherThanEnterAndPDoNothing) {
    // Down's scan code is the code of P: only a character P prints.
    const std::initializer_list<KeyPress> others = {
        KeyPress::character(key::kCapitalQ), KeyPress::character(key::kSmallQ),
        KeyPress::character(key::kEscape),   KeyPress::character(' '),
        KeyPress::extended(scan::kUp),       KeyPress::extended(scan::kDown),
        KeyPress::extended(scan::kLeft),     KeyPress::extended(scan::kF1),
        KeyPress::extended(scan::kBreak),    KeyPress::character(key::kCtrlC),
    };
    PagerRig rig(numberedLines(1, 25, kLineEnd));
    // The same keys are typed in both waits, as the last page waits in its own way: there Enter
    // ends the pager instead of turning the page.
    rig.type(others);
    rig.type({kEnter});
    rig.type(others);
    rig.type({kEnter});
    rig.run();
    ASSERT_EQ(rig.pages().size(), 2u);
    EXPECT_EQ(screenText(rig.pages()[1]), "Line 25\n");
    EXPECT_EQ(rig.port.allBytes(), "");
    // Shows that the ignored keys were taken from the queue and not left for whoever reads next.
    EXPECT_EQ(rig.platform.keysLeft(), 0u);
}

TEST(ArticlePager, AnEnterTypedAheadTurnsThePageAtOnce) {
    PagerRig rig(numberedLines(1, 25, kLineEnd));
    // This key is waiting before the first page is drawn. The pager must not throw away waiting
    // input, as this Enter turns page one and the one below leaves page two.
    rig.platform.typeAhead(kEnter);
    rig.type({kEnter});
    rig.run();  // without the typed-ahead Enter the script runs out on the last page
    ASSERT_EQ(rig.pages().size(), 2u);
    EXPECT_EQ(screenText(rig.pages()[1]), "Line 25\n");
    EXPECT_EQ(rig.platform.keysLeft(), 0u);
}

TEST(ArticlePager, FailuresStopWithTheirNumberAndCloseTheFile) {
    const struct {
        std::uint8_t status;
        int error_number;
    } faults[] = {
        {printer_status::kOutOfPaper, error::kOutOfPaper},
        {printer_status::kIoError, error::kDeviceIoError},
        {printer_status::kTimeOut, error::kDeviceTimeout},
        {printer_status::kOutOfPaper | printer_status::kTimeOut, error::kOutOfPaper},
    };
    // In the last row two status bits are set at once, and being out of paper wins over the
    // time-out.
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.error_number);
        PagerRig rig(numberedLines(1, 25, kLineEnd));
        rig.port.faultAfter(10, fault.status);
        rig.type({kCapitalP});
        expectFatal([&] { rig.run(); }, fault.error_number, location::kPrinterCharacter);
        EXPECT_EQ(rig.port.allBytes(), "Line 1\r\nLi") << "the bytes before the fault";
        // The failure leaves run in the middle of page one, where the article is still open, so
        // the file has to be closed on that way out too.
        EXPECT_EQ(rig.files.openFiles(), 0);
    }

    // The third block starts inside line 30, on the second page.
    PagerRig rig(numberedLines(1, 40, kLineEnd));
    rig.files.failReadAfter(kArticleName, 2 * TextFile::kBlockBytes, error::kDiskMediaError);
    rig.type({kEnter});
    expectFatal([&] { rig.run(); }, error::kDiskMediaError, location::kTextFileReadFailed);
    EXPECT_EQ(rig.files.openFiles(), 0);
}

TEST(ArticlePager, AnArticleThatCannotBeOpenedStopsBeforeAnythingIsDrawn) {
    const struct {
        const char* directory;
        const char* entry;
        int error_number;
        int location;
    } cases[] = {
        {kDirectory, "GONE.TXT   Missing", error::kFileNotFound, location::kTextFileOpenFailed},
        // The directory alone names a folder.
        {kDirectory, "", error::kAccessDenied, location::kTextFileOpenFailed},
        {"", "", error::kBadFileName, location::kTextFileBadName},
        {kDirectory, "*.TXT      Wildcard", error::kBadFileName, location::kTextFileBadName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        PagerRig rig("Line 1\r\n");
        rig.state.magazine_directory = c.directory;
        rig.state.entries[1] = c.entry;
        // No key is queued, because the open must fail before the pager comes to its first wait.
        expectFatal([&] { rig.run(); }, c.error_number, c.location);
        EXPECT_EQ(screenText(rig.console.framebuffer()), "Contents\n");
        // The cursor is still where the rig left it, so not even an empty line was written.
        EXPECT_EQ(rig.console.row(), 2);
        EXPECT_EQ(rig.files.openFiles(), 0);
    }
}

// The catalogue entries docs/names.md gives as examples, each against the files a disk would hold.
TEST(ArticlePager, AnEntryNamesItsFileByItsFirstElevenCharacters) {
    const struct {
        const char* entry;
        const char* file;  // on the disk, in the magazine directory
        int error_number;
    } cases[] = {
        {"ART1.TXT   Editorial", "art1.txt", 0},
        {"A.TXT INTRO", "a.txt", 0},
        {"ART1.TXT", "art1.txt", 0},            // shorter than 11 characters: the whole entry
        {"ART1.TXT-Editorial", "art1.txt", 0},  // ART1.TXT-Ed, cut to 8.3
        {"M\x9ALLER.TXT Interview", "müller.txt", 0},
        // ARTICLE12.T, whose 8.3 cut ARTICLE1.T names no such file.
        {"ARTICLE12.TXT", "article1.txt", error::kFileNotFound},
    };
    // A.TXT INTRO is exactly 11 characters long, so the title gets into the part that names the
    // file and must still drop out. M\x9ALLER.TXT has its letter in code page 437 and has to find
    // a file name in UTF-8 and small letters.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // FIRST.TXT stays in the folder with another text, so opening the wrong file shows on the
        // screen.
        PagerRig rig("not this one\r\n");
        rig.state.entries[1] = c.entry;
        rig.files.addFile(std::string("MAG/") + c.file, "the article\r\n");
        rig.type({kEnter});
        if (c.error_number != 0) {
            expectFatal([&] { rig.run(); }, c.error_number, location::kTextFileOpenFailed);
            // The open failed, so no page was drawn and the queued Enter stays unused.
            continue;
        }
        rig.run();
        ASSERT_EQ(rig.pages().size(), 1u);
        EXPECT_EQ(screenText(rig.pages()[0]), "the article\n");
    }
}

TEST(ArticlePager, TheSelectionRoundsToTheNearestEntryAHalfToTheEvenOne) {
    // 2.5 and 3.5 are exact in a float and so are true halves: they go to 2 and 4, where rounding
    // halves up would give 3 and 4. 3.49 lies below the half and goes to 3.
    const struct {
        float selection;
        const char* shown;
    } cases[] = {{1.4f, "first"}, {2.5f, "second"}, {3.5f, "fourth"}, {3.49f, "third"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selection);
        PagerRig rig("first\r\n");
        const char* names[] = {"SECOND.TXT  two", "THIRD.TXT  three", "FOURTH.TXT four"};
        const char* files[] = {"MAG/SECOND.TXT", "MAG/THIRD.TXT", "MAG/FOURTH.TXT"};
        const char* texts[] = {"second\r\n", "third\r\n", "fourth\r\n"};
        for (int i = 0; i < 3; ++i) {
            // The rig has filled entry 1, so these three become entries 2 to 4.
            rig.state.entries[static_cast<std::size_t>(i + 2)] = names[i];
            rig.files.addFile(files[i], texts[i]);
        }
        rig.state.selection = c.selection;
        rig.type({kEnter});
        rig.run();
        ASSERT_EQ(rig.pages().size(), 1u);
        EXPECT_EQ(screenText(rig.pages()[0]), std::string(c.shown) + "\n");
    }
}

TEST(ArticlePager, EightyCharacterLinesKeepTheirEmptyRowAndNeverScroll) {
    std::vector<std::string> lines;
    std::string article;
    for (int i = 0; i < 30; ++i) {
        // Each line is one letter repeated, a different one from line to line until Z, so a row
        // shows which line it came from.
        lines.push_back(std::string(kColumns, static_cast<char>('A' + i % 26)));
        article += lines.back() + kLineEnd;
    }
    PagerRig rig(article);
    // Only the first page is printed; the three Enters turn two pages and leave the third.
    rig.type({kCapitalP, kEnter, kEnter, kEnter});
    rig.run();
    // 14 lines take rows 1 to 28; a 15th would end on row 30, and its line end would scroll.
    const auto page = [&](std::size_t first, std::size_t count) {
        return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(first),
                                        lines.begin() + static_cast<std::ptrdiff_t>(first + count));
    };
    ASSERT_EQ(rig.pages().size(), 3u);
    expectRows(rig.pages()[0], laidOut(page(0, 14)));
    expectRows(rig.pages()[1], laidOut(page(14, 14)));
    // Two pages of 14 lines leave 2 of the 30 for the last one.
    expectRows(rig.pages()[2], laidOut(page(28, 2)));
    // line_count holds the lines of the last page, not those of the article.
    EXPECT_EQ(rig.state.line_count, 2.0f);
    ASSERT_EQ(rig.port.pages().size(), 1u);
    // The printer breaks after 80 characters as the screen does, so the line end that follows
    // gives an empty row on paper too.
    EXPECT_EQ(printedRows(rig.port.pages()[0]), laidOut(page(0, 14)));
}

TEST(ArticlePager, ALineThatWouldScrollOpensTheNextPage) {
    // Rows 1 to 29 take 18 short lines, two of 300 characters (four rows each) and three short
    // ones; line 24 would stand on row 30 and scroll the first line away.
    std::vector<std::string> lines;
    for (int number = 1; number <= 26; ++number) lines.push_back(numberedLine(number));
    lines[18] = patterned(300, 19);
    lines[19] = patterned(300, 20);
    std::string article;
    for (const std::string& line : lines) article += line + kLineEnd;
    PagerRig rig(article);
    rig.type({kCapitalP, kEnter, kCapitalP, kEnter});
    rig.run();
    const std::vector<std::string> first(lines.begin(), lines.begin() + 23);
    const std::vector<std::string> second(lines.begin() + 23, lines.end());
    ASSERT_EQ(rig.pages().size(), 2u);
    expectRows(rig.pages()[0], laidOut(first));
    EXPECT_EQ(laidOut(first).size(), 29u);
    expectRows(rig.pages()[1], laidOut(second));
    ASSERT_EQ(rig.port.pages().size(), 2u);
    EXPECT_EQ(printedRows(rig.port.pages()[0]), laidOut(first));
    EXPECT_EQ(printedRows(rig.port.pages()[1]), laidOut(second));
    EXPECT_EQ(rig.state.line_count, 3.0f);
}

TEST(ArticlePager, ALineTooLongForTheScreenIsShownAScreenfulPerPage) {
    const std::string line = patterned(5000, 5000);
    // The short lines around it show that the long line starts on a page of its own, although
    // "Before" takes only one row, and that its tail shares a page with what follows.
    PagerRig rig("Before\r\n" + line + "\r\nAfter\r\n");
    rig.type({kCapitalP, kEnter, kCapitalP, kEnter, kCapitalP, kEnter, kCapitalP, kEnter});
    rig.run();
    // 28 whole rows a page: with its line end a 29th would scroll.
    constexpr std::size_t kScreenful = 28 * kColumns;
    // The 5000 characters split into 2240, 2240 and 520. The last piece takes 7 rows, which leaves
    // room for "After".
    const std::vector<std::vector<std::string>> shown = {
        {"Before"},
        {line.substr(0, kScreenful)},
        {line.substr(kScreenful, kScreenful)},
        {line.substr(2 * kScreenful), "After"},
    };
    ASSERT_EQ(rig.pages().size(), shown.size());
    ASSERT_EQ(rig.port.pages().size(), shown.size());
    for (std::size_t page = 0; page < shown.size(); ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        expectRows(rig.pages()[page], laidOut(shown[page]));
        EXPECT_EQ(printedRows(rig.port.pages()[page]), laidOut(shown[page]));
    }
    // On the last page the tail of the long line counts as one line and "After" as the other.
    EXPECT_EQ(rig.state.line_count, 2.0f);
    EXPECT_EQ(rig.files.openFiles(), 0);
}

// Random articles of short, long and overlong lines: every page shows, from row 1 on, exactly
// the rows it prints, and the pages together show every character of the article once.
TEST(ArticlePager, EveryPageShowsWhatItPrintsAndNothingScrollsAway) {
    // The fixed seed gives the same articles on each run.
    std::mt19937 seeds(1234);
    for (int article_number = 0; article_number < 20; ++article_number) {
        const auto seed = static_cast<std::uint32_t>(seeds());
        SCOPED_TRACE("article " + std::to_string(article_number) + ", seed " +
                     std::to_string(seed));
        // Everything in an article comes from this one number, so the seed in the trace is enough
        // to build a failing article again.
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> line_total(0, 60);
        std::uniform_int_distribution<int> kind(0, 19);
        std::uniform_int_distribution<std::size_t> short_length(0, 100);
        std::uniform_int_distribution<std::size_t> long_length(100, 500);
        std::uniform_int_distribution<std::size_t> overlong_length(2000, 5000);
        std::string article;
        std::string all_text;
        const int lines = line_total(random);
        for (int i = 0; i < lines; ++i) {
            const int k = kind(random);
            // Of the 20 values of k, one gives an overlong line, four a long one and fifteen a
            // short one, which may be empty.
            const std::size_t length = k == 0  ? overlong_length(random)
                                       : k < 5 ? long_length(random)
                                               : short_length(random);
            const std::string line = patterned(length, static_cast<std::uint32_t>(random()));
            article += line + kLineEnd;
            all_text += line;
        }
        PagerRig rig(article);
        // A line of at most 5000 characters needs no more than three pages, so 60 lines and a
        // blank last page stay within 181, and the keys cannot run out. Those left over do no
        // harm.
        for (int i = 0; i < 200; ++i) rig.type({kCapitalP, kEnter});
        rig.run();

        const auto& frames = rig.pages();
        const auto& printed = rig.port.pages();
        ASSERT_GE(frames.size(), 1u);
        // Each page gets a P, but a blank last page prints nothing, so there may be one frame more
        // than printed pages.
        ASSERT_TRUE(frames.size() == printed.size() || frames.size() == printed.size() + 1);
        std::string all_shown;
        for (std::size_t page = 0; page < frames.size(); ++page) {
            SCOPED_TRACE("page " + std::to_string(page + 1));
            // The frame without a printed page gets an empty list, which makes expectRows demand a
            // blank screen.
            const std::vector<std::string> rows =
                page < printed.size() ? printedRows(printed[page]) : std::vector<std::string>{};
            EXPECT_LE(rows.size(), static_cast<std::size_t>(kRows - 1));
            expectRows(frames[page], rows);
            for (int row = 1; row <= kRows; ++row) {
                EXPECT_EQ(rowColours(frames[page], row).find_first_not_of(".F"), std::string::npos);
            }
            // Rows are joined without line ends, as all_text was, so the final comparison finds
            // text that is lost, doubled or out of order, but not a missing empty line.
            for (const std::string& row : rows) all_shown += row;
        }
        EXPECT_EQ(all_shown, all_text);
        EXPECT_EQ(rig.files.openFiles(), 0);
        ASSERT_FALSE(::testing::Test::HasFailure()) << "stopped at the first failing article";
    }
}

}  // namespace
}  // namespace zelk
