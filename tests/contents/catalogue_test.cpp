/*
 * Checks how the catalogue file is read: first the rule that turns its count line into a number,
 * then whole loads from an in-memory disk. The load tests share a fixture in which a test writes
 * the bytes of VIEW.DAT, runs the load and looks at the entries and the count left in the viewer
 * state. Failing loads are matched by error number and location. The count of open files is
 * checked after failures as well as successes, so a load that stops halfway must still close its
 * file.
 */
#include "contents/catalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/console/console.h"
#include "core/errors/error_number.h"
#include "core/errors/location.h"
#include "core/text/number_rule.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_platform.h"
#include "support/expect_fatal.h"
#include "support/screen_reader.h"

namespace zelk {
namespace {

using testing::expectFatal;

TEST(CatalogueNumberValue, ReadsTheNumberAtTheStartOfTheLine) {
    const float kInfinity = std::numeric_limits<float>::infinity();
    struct Case {
        std::string text;
        float value;
    };
    // Hexadecimal values are read as signed 16-bit numbers: &HFFFF is 65535 - 65536 = -1 and
    // &H8000 is 32768 - 65536 = -32768. Text that does not start with a number gives 0 rather than
    // an error.
    const std::vector<Case> cases = {
        {"3", 3.0f},
        {"3 ARTICLES", 3.0f},
        {" \t\n 3", 3.0f},
        {"THREE", 0.0f},
        {"", 0.0f},
        {"2.5", 2.5f},
        {"2.99999999", 3.0f},  // held in single precision
        {"&HA", 10.0f},
        {"&ha", 10.0f},
        {"&HFFFF", -1.0f},
        {"&H7FFF", 32767.0f},
        {"&H8000", -32768.0f},
        {"&H0000FFFF", -1.0f},  // leading zeros do not widen it
        {"&H10000", 0.0f},      // beyond 16 bits
        {"&H", 0.0f},           // no digit
        {"&HG", 0.0f},
        {"&O17", 15.0f},
        {"&q17", 15.0f},
        {"&17", 15.0f},  // a bare ampersand is octal
        {"&18", 1.0f},   // 8 is no octal digit
        {"&", 0.0f},
        {"&Z", 0.0f},
        {"&B101", 5.0f},
        {"&B102", 2.0f},
        {"&-5", 0.0f},
        {" &HA", 10.0f},
        {"1E1", 10.0f},
        {"1e+1", 10.0f},
        {"1D1", 10.0f},
        {"1d-1", 0.1f},
        {"1E", 1.0f},  // an exponent letter without digits is not part of the number
        {"1E+", 1.0f},
        {"-1", -1.0f},
        {"+.5", 0.5f},
        {"-", 0.0f},
        {".", 0.0f},
        {"E5", 0.0f},
        {"1.2.3", 1.2f},
        {"1 2", 1.0f},  // no blank is skipped inside the number
        {"- 1", 0.0f},
        {"12\t", 12.0f},
        {"0.000000000000000000000000000000000000000000000000001", 0.0f},
        {"1E999", kInfinity},
        {"-1E999", -kInfinity},
        {"1E99999999999999999999", kInfinity},
        {"1E-999", 0.0f},
        {"0E999", 0.0f},
        {"3.4028234e38", 3.4028234e38f},
        {"1E39", kInfinity},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        // The comparison is exact, so the value must be the nearest float, not merely a close one;
        // it does not tell 0 from -0.
        EXPECT_EQ(numberValue(c.text), c.value);
    }
}

// A catalogue on an in-memory disk; the console is only cleared by the load.
class CatalogueLoad : public ::testing::Test {
  protected:
    static constexpr const char* kDirectory = "ZELK/";

    void SetUp() override {
        console_.open();
        state_.magazine_directory = kDirectory;
    }

    void writeCatalogue(std::string bytes) {
        files_.addFile(std::string(kDirectory) + "VIEW.DAT", std::move(bytes));
    }

    void load() { Catalogue(console_, files_).load(state_); }

    // The platform stands before the console because members are initialised in the order of their
    // declaration and the console is built on it.
    MemoryPlatform platform_;
    Console console_{platform_};
    MemoryFileSystem files_;
    ViewerState state_;
};

// "n\r\nENTRY 1\r\n..." with the given number of entry lines.
std::string catalogueText(const std::string& count_line, int entry_lines) {
    // Entries are numbered from 1, so that the text of a line tells the index it must be stored
    // at.
    std::string text = count_line + "\r\n";
    for (int i = 1; i <= entry_lines; ++i) text += "ENTRY " + std::to_string(i) + "\r\n";
    return text;
}

TEST_F(CatalogueLoad, ReadsTheCountedLinesAndNoMore) {
    writeCatalogue("3\r\nA.TXT First\r\nB.TXT Second\r\nC.TXT Third\r\nD.TXT never read\r\n");
    // Text is put on the screen first, so that the empty screen at the end proves that the load
    // cleared it.
    console_.setColour(14);
    console_.write("left over");
    load();
    EXPECT_EQ(state_.entry_count, 3.0f);
    // Index 0 stays empty: the first entry line goes to index 1.
    EXPECT_EQ(state_.entries[0], "");
    EXPECT_EQ(state_.entries[1], "A.TXT First");
    EXPECT_EQ(state_.entries[2], "B.TXT Second");
    EXPECT_EQ(state_.entries[3], "C.TXT Third");
    EXPECT_EQ(state_.entries[4], "");
    EXPECT_EQ(files_.openFiles(), 0);
    EXPECT_EQ(testing::screenText(console_.framebuffer()), "");
}

// The count is kept as read while the entries read are the whole numbers from 1 up to it: 2.5 is
// stored as 2.5 and reads entries 1 and 2, and 0.99 reads none.
TEST_F(CatalogueLoad, CountsThatAreNoWholeNumber) {
    struct Case {
        std::string count_line;
        float count;
        int entries_read;
    };
    const std::vector<Case> cases = {
        {"THREE", 0.0f, 0}, {"", 0.0f, 0},      {"-1", -1.0f, 0},        {"0.99", 0.99f, 0},
        {"2.5", 2.5f, 2},   {"&HA", 10.0f, 10}, {"2.99999999", 3.0f, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("count line \"" + c.count_line + "\"");
        ViewerState fresh;
        fresh.magazine_directory = kDirectory;
        // Starting from a fresh state keeps the ten entries of the "&HA" case from being taken for
        // entries of the case after it.
        state_ = fresh;
        // One line more than read, to show it is left alone.
        writeCatalogue(catalogueText(c.count_line, c.entries_read + 1));
        load();
        EXPECT_EQ(state_.entry_count, c.count);
        for (int i = 1; i <= kLastEntryIndex; ++i) {
            const std::string expected = i <= c.entries_read ? "ENTRY " + std::to_string(i) : "";
            ASSERT_EQ(state_.entries[static_cast<std::size_t>(i)], expected) << "entry " << i;
        }
        EXPECT_EQ(files_.openFiles(), 0);
    }
}

TEST_F(CatalogueLoad, StopsAtAMissingLineOrATooLargeCatalogue) {
    struct Failure {
        int error_number;
        int location;
    };
    struct Case {
        std::string name;
        std::string bytes;
        std::optional<Failure> failure;
    };
    const Failure past_end{error::kInputPastEnd, location::kTextFilePastEnd};
    const Failure too_many{error::kSubscriptOutOfRange, location::kCatalogueEntryIndex};
    // The cases at 150 fix the order of the checks. With 100 lines the read of the 101st fails
    // first, as input past the end; with 120 lines that read succeeds and the index 101 is then
    // refused. The literals are split after \x1A because a hexadecimal escape takes in each hex
    // digit that follows, so "\x1A3" would be one character.
    const std::vector<Case> cases = {
        {"5 with 3 lines", catalogueText("5", 3), past_end},
        {"101 with 101 lines", catalogueText("101", 101), too_many},
        {"150 with 120 lines", catalogueText("150", 120), too_many},
        {"150 with 100 lines", catalogueText("150", 100), past_end},
        {"1E999 with 120 lines", catalogueText("1E999", 120), too_many},
        {"empty file", "", past_end},
        {"Ctrl-Z first",
         "\x1A"
         "3\r\n",
         past_end},
        {"Ctrl-Z before the last entry",
         "3\r\nA\r\nB\r\n\x1A"
         "C\r\n",
         past_end},
        {"100 with 100 lines", catalogueText("100", 100), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeCatalogue(c.bytes);
        if (c.failure) {
            expectFatal([&] { load(); }, c.failure->error_number, c.failure->location);
        } else {
            load();
        }
        EXPECT_EQ(files_.openFiles(), 0);
    }
}

// Entry 1 is an empty line, entry 2 has 9 + 90 = 99 characters and ends at a carriage return
// without a line feed, and entry 4 is ended by Ctrl-Z instead of a line end.
TEST_F(CatalogueLoad, LineRulesOfTheEntries) {
    const std::string long_entry = "LONG.TXT " + std::string(90, 'x');
    writeCatalogue("4\r\n\r\n" + long_entry +
                   "\rA\nB\r\nLAST\x1A"
                   "after the end");
    load();
    EXPECT_EQ(state_.entries[1], "");
    EXPECT_EQ(state_.entries[2], long_entry);
    EXPECT_EQ(state_.entries[3], "A\nB");  // a lone line feed is text
    EXPECT_EQ(state_.entries[4], "LAST");
    EXPECT_EQ(files_.openFiles(), 0);
}

TEST_F(CatalogueLoad, OpensTheCatalogueInTheMagazineDirectory) {
    // The file was added under "ZELK/", so finding it takes both the change to upper case and a
    // backslash that counts as a slash.
    state_.magazine_directory = "zelk\\";  // handed over in upper case
    writeCatalogue("1\r\nONE\r\n");
    load();
    EXPECT_EQ(state_.entries[1], "ONE");

    // The second directory holds a file, but no VIEW.DAT, so the load must fail instead of falling
    // back on the catalogue it found before.
    files_.addFile("ELSEWHERE/ONE", "not the catalogue");
    state_.magazine_directory = "ELSEWHERE\\";
    expectFatal([&] { load(); }, error::kFileNotFound, location::kTextFileOpenFailed);
    EXPECT_EQ(files_.openFiles(), 0);
}

}  // namespace
}  // namespace zelk
