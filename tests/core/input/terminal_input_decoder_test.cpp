/*
 * Runs raw terminal bytes through the decoder and compares what comes out, key presses and
 * terminal replies, written as one line of text, with the expected line. In the table tests decode
 * feeds a fresh decoder chunk by chunk, lets the wait run out and hands the collected items to
 * describe. The last test drives a single decoder by hand, because it looks at what is held back
 * between the calls.
 */
#include "core/input/terminal_input_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelk {
namespace {

// The items as a line a person can read: "13" for a character code, "0:72" for an extended
// key, "DA(63,4)" and the like for answers.
std::string describe(const std::vector<TerminalInput>& items) {
    std::string text;
    for (const TerminalInput& item : items) {
        // The space goes only between items, so an empty list gives the empty text that the rows
        // of dropped sequences expect.
        if (!text.empty()) text += ' ';
        if (const auto* key = std::get_if<KeyPress>(&item)) {
            text += key->isExtended() ? "0:" + std::to_string(key->lastCode())
                                      : std::to_string(key->firstCode());
            continue;
        }
        // std::get throws when the item holds another alternative, so a new kind of input cannot
        // pass here as a reply.
        const auto& reply = std::get<TerminalReply>(item);
        // There is no default: a new reply kind needs its own case, or its text would begin with
        // the bare numbers.
        switch (reply.kind) {
            case TerminalReply::Kind::kDeviceAttributes:
                text += "DA(";
                break;
            case TerminalReply::Kind::kGraphicsOk:
                text += "GOK(";
                break;
            case TerminalReply::Kind::kGraphicsError:
                text += "GERR(";
                break;
            case TerminalReply::Kind::kTextAreaPixels:
                text += "AREA(";
                break;
            case TerminalReply::Kind::kCellPixels:
                text += "CELL(";
                break;
            case TerminalReply::Kind::kGraphicsLimit:
                text += "LIMIT(";
                break;
        }
        for (std::size_t i = 0; i < reply.numbers.size(); ++i) {
            // Numbers keep the order the reply holds them in, so 480 and 640 give "480,640"; a
            // reply without numbers ends up as "GOK()".
            text += (i > 0 ? "," : "") + std::to_string(reply.numbers[i]);
        }
        text += ')';
    }
    return text;
}

// Feeds each chunk as one read; the wait for more runs out after the last one.
std::string decode(const std::vector<std::string>& chunks) {
    TerminalInputDecoder decoder;
    std::vector<TerminalInput> items;
    for (const std::string& chunk : chunks) decoder.feed(chunk, items);
    // Without this a lone Esc would stay held back and its row would give no 27.
    decoder.expire(items);
    return describe(items);
}

// One row of a table. Each element of chunks is one read, so a break between elements is a break
// in the input.
struct Case {
    const char* name;
    std::vector<std::string> chunks;
    const char* expected;
};

// A modifier parameter is 1 plus a bit each for Shift (1), Alt (2) and Ctrl (4): the 5 in "1;5A"
// is Ctrl, which makes Up 0:141 instead of 0:72.
TEST(TerminalInputDecoderTest, KeysOfXtermCompatibleTerminalsGiveTheWindowsPcCodes) {
    // Some literals are cut in two because a hex escape would take in a digit that follows it. The
    // NUL row gives its length, as a string built from the bare literal would end at the NUL. In
    // the UTF-8 row the euro sign has no code and leaves nothing between 178 and 33.
    const std::vector<Case> cases = {
        {"arrows, normal and application cursor mode",
         {"\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1bOB\x1bOC\x1bOD"},
         "0:72 0:80 0:77 0:75 0:72 0:80 0:77 0:75"},
        {"Home and End in their forms",
         {"\x1b[H\x1bOH\x1b[1~\x1b[7~\x1b[F\x1bOF\x1b[4~\x1b[8~"},
         "0:71 0:71 0:71 0:71 0:79 0:79 0:79 0:79"},
        {"editing block", {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, "0:82 0:83 0:73 0:81"},
        {"F1 to F4: SS3, tilde and Linux console forms",
         {"\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[11~\x1b[14~\x1b[[A\x1b[[E"},
         "0:59 0:60 0:61 0:62 0:59 0:62 0:59 0:63"},
        {"F5 to F12",
         {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~"},
         "0:63 0:64 0:65 0:66 0:67 0:68 0:133 0:134"},
        {"modifiers: Ctrl+Up, Shift+F1, Alt+Down, Ctrl+Delete, back tab",
         {"\x1b[1;5A\x1b[1;2P\x1b[1;3B\x1b[3;5~\x1b[Z"},
         "0:141 0:84 0:160 0:147 0:15"},
        {"keypad Enter and keypad digits in application mode", {"\x1bOM\x1bOq\x1bOn"}, "13 49 46"},
        {"Enter, Tab, Backspace as DEL and as BS, Ctrl+C, Ctrl+J",
         {"\r\t\x7f\b\x03\n"},
         "13 9 8 8 3 10"},
        {"Alt+letter, Alt+capital, Alt+digit, Alt+Backspace",
         {"\x1bx\x1bQ\x1b"
          "1\x1b\x7f"},
         "0:45 0:16 0:120 0:14"},
        {"text in UTF-8 as code page 437",
         {"q\xc3\xa9\xe2\x96\x93\xe2\x82\xac!"},
         "113 130 178 33"},
        {"a lone Esc is Esc once the wait runs out", {"\x1b"}, "27"},
        {"Esc twice", {"\x1b\x1b"}, "27 27"},
        {"Esc before an arrow", {"\x1b\x1b[A"}, "27 0:72"},
        {"Alt with an introducer typed alone", {"\x1bO"}, "0:24"},
        {"NUL gives nothing", {std::string("a\0b", 3)}, "97 98"},
    };
    for (const Case& c : cases) {
        // The trace names the row in a failure, and EXPECT lets the rows after it still run.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.chunks), c.expected);
    }
}

// An empty expected text means that nothing was typed and nothing answered. In the row with the
// paste marks only the marks go: the x between them is still typed, as 120.
TEST(TerminalInputDecoderTest, AnswersAreToldApartAndUnknownSequencesDropped) {
    // Of the graphics limit answers only the one for item 2 with status 0 and both numbers counts;
    // status 3, item 1 or a single number gives nothing.
    const std::vector<Case> cases = {
        {"device attributes with sixel", {"\x1b[?63;1;2;4;6;9;15;22c"}, "DA(63,1,2,4,6,9,15,22)"},
        {"graphics query answered", {"\x1b_Gi=31;OK\x1b\\"}, "GOK()"},
        {"graphics query refused", {"\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\"}, "GERR()"},
        {"pixel sizes", {"\x1b[4;480;640t\x1b[6;16;8t"}, "AREA(480,640) CELL(16,8)"},
        {"the sixel picture's limit", {"\x1b[?2;0;1000;1000S"}, "LIMIT(1000,1000)"},
        {"graphics answers of failure, or of another item: dropped",
         {"\x1b[?2;3;0S\x1b[?1;0;1024S\x1b[?2;0;1000S"},
         ""},
        {"rows and columns answer, mouse, focus, paste marks: dropped",
         {"\x1b[8;30;80t\x1b[<0;5;5M\x1b[I\x1b[200~x\x1b[201~"},
         "120"},
        {"OSC, DCS, and private answers: dropped",
         {"\x1b]11;rgb:0000/0000/0000\x07\x1bP1$r0m\x1b\\\x1b[>41;379;0c"},
         ""},
        {"a string terminator on its own", {"\x1b\\"}, ""},
        {"a letter with a parameter that is no modifier", {"\x1b[5A"}, ""},
        {"an over-long sequence is dropped whole", {"\x1b[" + std::string(100, '1') + "A"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.chunks), c.expected);
    }
}

// What one read leaves open has to survive until the next. A q after the end of a sequence shows
// that the decoder is back to plain keys: 113 must come out once, with nothing of the sequence
// before it.
TEST(TerminalInputDecoderTest, SequencesSplitBetweenReadsAreJoined) {
    const std::vector<Case> cases = {
        {"an arrow in three reads", {"\x1b", "[", "A"}, "0:72"},
        {"a modified key", {"\x1b[1;", "5A"}, "0:141"},
        {"an answer broken after its Esc of ST", {"\x1b_Gi=31;OK\x1b", "\\q"}, "GOK() 113"},
        {"a UTF-8 character in two reads", {"\xc3", "\xa9"}, "130"},
        {"a three-byte character in three reads", {"\xe2", "\x96", "\x93"}, "178"},
        // Past the longest sequence or string kept, what came is dropped, and what follows of
        // it in the next reads is dropped too: none of it is typed.
        {"an over-long sequence split between reads",
         {"\x1b[" + std::string(100, '1'), std::string(20, '2'), "3;4A", "q"},
         "113"},
        {"an over-long string split between reads",
         {"\x1b]" + std::string(5000, 'x'), "yz", "\x1b\\q"},
         "113"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.chunks), c.expected);
    }
}

TEST(TerminalInputDecoderTest, WhatIsHeldBackDecidesTheWaitAndUnfinishedAnswersNeverBecomeKeys) {
    // The same decoder and list serve the whole test, so each step starts from the state the one
    // before it left.
    TerminalInputDecoder decoder;
    std::vector<TerminalInput> items;
    decoder.feed("\x1b", items);
    // A single Esc may be the key itself or the start of a sequence, so it is told apart from a
    // sequence surely begun.
    EXPECT_EQ(decoder.held(), TerminalInputDecoder::Held::kLoneEscape);
    decoder.feed("[?63;1;", items);
    // The Esc from the read before now belongs to a sequence, so the state changes although no
    // item has come out.
    EXPECT_EQ(decoder.held(), TerminalInputDecoder::Held::kUnfinished);
    EXPECT_TRUE(items.empty());
    // The rest never comes: the half answer is dropped, not typed.
    decoder.expire(items);
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(decoder.held(), TerminalInputDecoder::Held::kNothing);
    // This answer breaks off inside its string, before the terminator, unlike the one above that
    // lacked its final letter.
    decoder.feed("\x1b_Gi=31;O", items);
    decoder.expire(items);
    EXPECT_TRUE(items.empty());
    // Dropping an over-long sequence waits like an unfinished one; once the wait ran out, the
    // next key is a key again.
    decoder.feed("\x1b[" + std::string(100, '1'), items);
    EXPECT_EQ(decoder.held(), TerminalInputDecoder::Held::kUnfinished);
    decoder.expire(items);
    EXPECT_EQ(decoder.held(), TerminalInputDecoder::Held::kNothing);
    decoder.feed("q", items);
    // ASSERT, not EXPECT: with an empty list the next line would read an element that is not
    // there.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(std::get<KeyPress>(items[0]).firstCode(), 'q');
}

}  // namespace
}  // namespace zelk
