/*
 * Checks the bytes that text becomes on a terminal and when a last line end is added. The first
 * tests compare the strings rendered() returns with and without colour. The fixture's tests let a
 * screen write to a temporary file, then read that file back through the same stream.
 */
#include "platform/posix/terminal_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace zelk {
namespace {

using Colouring = TerminalScreen::Colouring;

TEST(TerminalScreen, ColoursAreSgrCodesOnATerminalAndAbsentOtherwise) {
    EXPECT_EQ(TerminalScreen::rendered("Error 5", 7, Colouring::kAnsi), "\x1b[37mError 5\x1b[0m");
    EXPECT_EQ(TerminalScreen::rendered("x", 15, Colouring::kAnsi), "\x1b[97mx\x1b[0m");
    // Palette and ANSI order differ: blue is 1 here but 4 in ANSI, hence 34; 14 is 8 + 6, the
    // bright form of ANSI 3, hence 93.
    EXPECT_EQ(TerminalScreen::rendered("x", 1, Colouring::kAnsi), "\x1b[34mx\x1b[0m");
    EXPECT_EQ(TerminalScreen::rendered("x", 14, Colouring::kAnsi), "\x1b[93mx\x1b[0m");
    EXPECT_EQ(TerminalScreen::rendered("Error 5", 7, Colouring::kPlain), "Error 5");
    // A line end alone needs no colour.
    EXPECT_EQ(TerminalScreen::rendered("\n", 7, Colouring::kAnsi), "\n");
}

TEST(TerminalScreen, ALongTextGoesOutWholeWithTheColourEndingBeforeItsLineEnds) {
    // Longer than the pieces the text is written in, with line ends inside and at its end.
    std::string text;
    for (int line = 0; line < 12; ++line)
        text += std::string(79, static_cast<char>('a' + line)) + "\n";
    text += "last\n\n";
    // Twelve lines of 80 bytes plus six make 966, so the colour ends at 964, before both final
    // line ends.
    const std::size_t coloured_end = text.size() - 2;
    EXPECT_EQ(TerminalScreen::rendered(text, 7, Colouring::kAnsi),
              "\x1b[37m" + text.substr(0, coloured_end) + "\x1b[0m\n\n");
    EXPECT_EQ(TerminalScreen::rendered(text, 7, Colouring::kPlain), text);
}

TEST(TerminalScreen, BytesThatCouldControlTheTerminalAreReplaced) {
    for (const Colouring colouring : {Colouring::kPlain, Colouring::kAnsi}) {
        SCOPED_TRACE(colouring == Colouring::kAnsi ? "ansi" : "plain");
        // The explicit length keeps the NUL inside the text; the split after \x9b stops the digit
        // 1 from joining the hex escape.
        const std::string out = TerminalScreen::rendered(std::string_view("a\x1b[2Jb\x9b"
                                                                          "1m\rc\x07\x7f\xff\n\0d",
                                                                          17),
                                                         7, colouring);
        // Drops the 5-byte colour code and the 4-byte reset, so both modes compare the same body.
        const std::string body =
            colouring == Colouring::kAnsi ? out.substr(5, out.size() - 9) : out;
        EXPECT_EQ(body, "a?[2Jb?1m?c???\n?d");
    }
}

class TerminalScreenOutput : public ::testing::Test {
  protected:
    std::string written() {
        std::fflush(file_.get());
        std::rewind(file_.get());
        std::string text;
        // Reading to EOF lets a later screen write to this stream without a seek; an int keeps
        // byte 0xFF distinct from EOF.
        for (int c = std::fgetc(file_.get()); c != EOF; c = std::fgetc(file_.get())) {
            text += static_cast<char>(c);
        }
        return text;
    }

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{std::tmpfile(), &std::fclose};
};

TEST_F(TerminalScreenOutput, TheLastLineIsEndedOnceAtTheFinish) {
    TerminalScreen screen(file_.get(), Colouring::kPlain);
    screen.write("\n", 7);
    screen.write("Error 5 at pgm-ctr: 101", 7);
    screen.finish();
    screen.finish();
    EXPECT_EQ(written(), "\nError 5 at pgm-ctr: 101\n");
}

TEST_F(TerminalScreenOutput, NothingWrittenOrAnEndedLineGetsNoExtraLineEnd) {
    {
        TerminalScreen screen(file_.get(), Colouring::kPlain);
        screen.finish();
    }
    EXPECT_EQ(written(), "");
    TerminalScreen screen(file_.get(), Colouring::kAnsi);
    // The reset code precedes the line end, so the last byte out is still a line end and finish()
    // adds none.
    screen.write("done\n", 7);
    screen.finish();
    EXPECT_EQ(written(), "\x1b[37mdone\x1b[0m\n");
}

TEST_F(TerminalScreenOutput, AFileIsNotATerminal) {
    EXPECT_EQ(TerminalScreen::colouringFor(file_.get()), Colouring::kPlain);
}

}  // namespace
}  // namespace zelk
