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

#include "core/error_number.h"
#include "core/key_press.h"
#include "core/printer_port.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_platform.h"
#include "platform/memory/memory_printer_port.h"
#include "viewer/viewer.h"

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

// The person closes the window after a number of key polls.
class ClosingPlatform : public MemoryPlatform {
  public:
    explicit ClosingPlatform(int close_after_polls) : close_after_polls_(close_after_polls) {}
    KeyPress takeKey() override {
        countPoll();
        return MemoryPlatform::takeKey();
    }
    KeyPress waitForKey() override {
        countPoll();
        return MemoryPlatform::waitForKey();
    }
    bool closed() const { return closed_; }

  private:
    void countPoll() {
        if (close_after_polls_ > 0 && ++polls_ == close_after_polls_) {
            requestEnd();
            closed_ = true;
        }
    }

    bool closed_ = false;
    int close_after_polls_;
    int polls_ = 0;
};

const std::vector<int> kDeclared(std::begin(error::kAll), std::end(error::kAll));

TEST(RandomRuns, EndOnlyByTheNormalEndOrADeclaredErrorStop) {
    std::mt19937 seeds(kSeed);
    int normal_ends = 0;
    int error_stops = 0;
    int keys_ran_out = 0;
    int closed = 0;
    std::set<int> numbers_seen;
    for (int run = 0; run < kRuns; ++run) {
        const auto seed = static_cast<std::uint32_t>(seeds());
        SCOPED_TRACE("seed " + std::to_string(seed));
        Draw draw(seed);

        MemoryFileSystem files;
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
        MemoryPrinterPort printer;
        if (draw.chance(40)) {
            const std::vector<std::uint8_t> faults = {printer_status::kTimeOut,
                                                      printer_status::kIoError,
                                                      printer_status::kOutOfPaper, draw.byte()};
            printer.faultAfter(static_cast<std::size_t>(draw.upTo(400)), draw.oneOf(faults));
        }

        const bool closes = draw.chance(15);
        ClosingPlatform platform(closes ? 1 + draw.upTo(5000) : 0);
        platform.typeAhead(KeyPress::character(key::kEnter));
        if (draw.chance(90)) {
            platform.typeText(kDirectory);
            platform.type(KeyPress::character(key::kEnter));
        }
        const int keys = draw.upTo(60);
        for (int i = 0; i < keys; ++i) {
            const KeyPress key = randomKey(draw);
            if (draw.chance(97)) {
                platform.type(key);
            } else {
                platform.typeAhead(key);
            }
        }

        int status = 0;
        bool ran_out = false;
        try {
            status = Viewer(platform, files, printer).run();
        } catch (const ScriptExhausted&) {
            ran_out = true;  // the viewer waits for a key; no way out was taken
        }

        EXPECT_EQ(files.openFiles(), 0);
        if (ran_out) {
            ++keys_ran_out;
            continue;
        }
        EXPECT_TRUE(status == 0 || error::isDeclared(status)) << "exit status " << status;
        EXPECT_TRUE(platform.startStateRestored());
        EXPECT_FALSE(platform.displayOpen());
        if (status == 0) {
            EXPECT_EQ(platform.startScreenText(), "");
            ++(platform.closed() ? closed : normal_ends);
        } else {
            EXPECT_EQ(platform.startScreenText().rfind("\nError " + std::to_string(status), 0), 0u)
                << platform.startScreenText();
            ++error_stops;
            numbers_seen.insert(status);
        }
    }
    // The runs reach every way out, and the error stops are not all one kind.
    EXPECT_GT(normal_ends, 0);
    EXPECT_GT(error_stops, 0);
    EXPECT_GT(keys_ran_out, 0);
    EXPECT_GT(closed, 0);
    EXPECT_GE(numbers_seen.size(), 5u);
    std::cout << "normal ends " << normal_ends << ", window closed " << closed << ", error stops "
              << error_stops << ", keys ran out " << keys_ran_out << "; numbers:";
    for (const int number : numbers_seen) std::cout << ' ' << number;
    std::cout << '\n';
}

}  // namespace
}  // namespace zelk
