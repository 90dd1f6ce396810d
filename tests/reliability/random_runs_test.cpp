// Random magazines and random keys through the whole viewer on the in-memory platform: whatever
// a magazine holds and whatever the reader presses, the viewer ends only by the normal end or
// by an error stop with a declared number, with the start display back and every file closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/errors/error_number.h"
#include "core/input/key_press.h"
#include "core/ports/printer_port.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_platform.h"
#include "support/scripted_run.h"

namespace zelk {
namespace {

constexpr std::uint32_t kSeed = 1234;
constexpr int kRuns = 400;
constexpr const char* kDirectory = "MAG/";
constexpr std::size_t kNameField = 11;
constexpr char kCtrlZ = '\x1A';

// Article names a catalogue may use; some get a file, some stay missing.
const std::vector<std::string> kArticleNames = {"A.TXT",    "STORY01.TXT", "binary.bin",
                                                "LONG.TXT", "EMPTY.TXT",   "GONE.TXT"};
// Count lines with a story: whole, fractional, negative, too many, numbers in other bases,
// padding and rubbish.
const std::vector<std::string> kCountLines = {"0",   "1",   "3",   "-2",  "2.5", "3.5",  "100",
                                              "101", " 7 ", "1e1", "&H3", "&O7", "1E40", "65536",
                                              "",    "abc", "5,6", "\"4", "1d2", "--1",  "1.#INF"};

class Draw {
  public:
    explicit Draw(std::uint32_t seed) : random_(seed) {}
    int upTo(int most) { return std::uniform_int_distribution<int>(0, most)(random_); }
    bool chance(int percent) { return upTo(99) < percent; }
    std::uint8_t byte() { return static_cast<std::uint8_t>(upTo(255)); }
    template <typename T>
    const T& oneOf(const std::vector<T>& choices) {
        return choices[static_cast<std::size_t>(upTo(static_cast<int>(choices.size()) - 1))];
    }

  private:
    std::mt19937 random_;
};

std::string lineEnd(Draw& draw) {
    const int kind = draw.upTo(9);
    if (kind < 7) return "\r\n";
    if (kind == 7) return "\r";
    if (kind == 8) return "\n";  // a lone LF is text: the line goes on
    return std::string(1, kCtrlZ);
}

std::string randomBytes(Draw& draw, int most) {
    std::string bytes(static_cast<std::size_t>(draw.upTo(most)), '\0');
    for (char& c : bytes) c = static_cast<char>(draw.byte());
    return bytes;
}

std::string randomArticle(Draw& draw) {
    std::string text;
    const int lines = draw.upTo(80);
    for (int i = 0; i < lines; ++i) {
        const int kind = draw.upTo(19);
        if (kind == 0) {
            text += std::string(static_cast<std::size_t>(draw.upTo(40000)), 'W');  // maybe too long
        } else if (kind < 5) {
            text += randomBytes(draw, 200);
        } else {
            text += "Line " + std::to_string(i) +
                    std::string(static_cast<std::size_t>(draw.upTo(90)), '.');
        }
        text += lineEnd(draw);
    }
    return text;
}

std::string randomCatalogue(Draw& draw) {
    const int entries = draw.chance(10) ? 98 + draw.upTo(5) : draw.upTo(8);
    std::string text = draw.chance(30)   ? std::to_string(entries)
                       : draw.chance(10) ? randomBytes(draw, 20)
                                         : draw.oneOf(kCountLines);
    text += lineEnd(draw);
    for (int i = 0; i < entries; ++i) {
        if (draw.chance(10)) {
            text += randomBytes(draw, 30);
        } else {
            std::string entry = draw.oneOf(kArticleNames);
            entry.resize(kNameField, ' ');
            text += entry + "Entry " + std::to_string(i);
        }
        text += lineEnd(draw);
    }
    return text;
}

KeyPress randomKey(Draw& draw) {
    const int kind = draw.upTo(99);
    if (kind < 40) return KeyPress::character(key::kEnter);
    if (kind < 55) return KeyPress::extended(scan::kDown);
    if (kind < 65) return KeyPress::extended(scan::kUp);
    if (kind < 72) return KeyPress::character(draw.chance(50) ? key::kSmallP : key::kCapitalP);
    if (kind < 73) return KeyPress::character(draw.chance(50) ? key::kSmallQ : key::kCapitalQ);
    if (kind < 90) return KeyPress::character(draw.byte());
    return KeyPress::extended(draw.byte());
}

const std::vector<int> kDeclared(std::begin(error::kAll), std::end(error::kAll));

// How the runs ended, to show that they reach every way out.
struct Tally {
    int normal_ends = 0;
    int error_stops = 0;
    int keys_ran_out = 0;
    int closed = 0;
    std::set<int> numbers_seen;
};

// One run, drawn from its seed alone: a failing seed can be run again by itself.
void checkOneRun(std::uint32_t seed, Tally& tally) {
    Draw draw(seed);
    testing::ScriptedRun run;
    MemoryFileSystem& files = run.files();
    files.addFile(std::string(kDirectory) + "VIEW.DAT", randomCatalogue(draw));
    for (const std::string& name : kArticleNames) {
        if (name == "GONE.TXT") continue;
        // The pager asks for the entry's whole field; the name rules drop its padding.
        const std::string path = kDirectory + name;
        files.addFile(path, name == "EMPTY.TXT" ? "" : randomArticle(draw));
        if (draw.chance(5)) files.failOpen(path, draw.oneOf(kDeclared));
        if (draw.chance(5))
            files.failReadAfter(path, static_cast<std::size_t>(draw.upTo(300)),
                                error::kDiskMediaError);
    }
    if (draw.chance(40)) {
        const std::vector<std::uint8_t> faults = {printer_status::kTimeOut,
                                                  printer_status::kIoError,
                                                  printer_status::kOutOfPaper, draw.byte()};
        run.printer().faultAfter(static_cast<std::size_t>(draw.upTo(400)), draw.oneOf(faults));
    }

    // The person closes the window after a number of polls and waits.
    if (draw.chance(15)) run.platform().endAtCall(1 + static_cast<std::uint64_t>(draw.upTo(5000)));
    if (draw.chance(90)) {
        run.toTheMenu(kDirectory);
    } else {
        run.enter();  // and the keys below are typed at the prompt
    }
    const int keys = draw.upTo(60);
    for (int i = 0; i < keys; ++i) {
        const KeyPress key = randomKey(draw);
        if (draw.chance(97)) {
            run.key(key);
        } else {
            run.platform().typeAhead(key);
        }
    }

    int status = 0;
    try {
        status = run.run();
    } catch (const ScriptExhausted&) {
        // The viewer waits for a key; no way out was taken.
        EXPECT_EQ(run.openFiles(), 0);
        ++tally.keys_ran_out;
        return;
    }

    EXPECT_EQ(run.openFiles(), 0);
    EXPECT_TRUE(status == 0 || error::isDeclared(status)) << "exit status " << status;
    EXPECT_TRUE(run.platform().startStateRestored());
    EXPECT_FALSE(run.platform().displayOpen());
    if (status == 0) {
        EXPECT_EQ(run.report(), "");
        ++(run.platform().endRequested() ? tally.closed : tally.normal_ends);
    } else {
        EXPECT_EQ(run.report().rfind("\nError " + std::to_string(status), 0), 0u) << run.report();
        ++tally.error_stops;
        tally.numbers_seen.insert(status);
    }
}

TEST(RandomRuns, EndOnlyByTheNormalEndOrADeclaredErrorStop) {
    std::mt19937 seeds(kSeed);
    Tally tally;
    for (int run = 0; run < kRuns; ++run) {
        const auto seed = static_cast<std::uint32_t>(seeds());
        SCOPED_TRACE("seed " + std::to_string(seed));
        checkOneRun(seed, tally);
        ASSERT_FALSE(::testing::Test::HasFailure())
            << "stopped at the first failing run; checkOneRun(" << seed << ", ...) repeats it";
    }
    // The runs reach every way out, and the error stops are not all one kind.
    EXPECT_GT(tally.normal_ends, 0);
    EXPECT_GT(tally.error_stops, 0);
    EXPECT_GT(tally.keys_ran_out, 0);
    EXPECT_GT(tally.closed, 0);
    EXPECT_GE(tally.numbers_seen.size(), 5u);
    std::cout << "normal ends " << tally.normal_ends << ", window closed " << tally.closed
              << ", error stops " << tally.error_stops << ", keys ran out " << tally.keys_ran_out
              << "; numbers:";
    for (const int number : tally.numbers_seen) std::cout << ' ' << number;
    std::cout << '\n';
}

}  // namespace
}  // namespace zelk
