// What the terminal's answers to the questions at the start decide: the mode, the pixel sizes
// and the largest picture, each answer fed as the bytes a terminal sends.
#include "platform/terminal/terminal_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/input/terminal_input_decoder.h"

namespace zelk {
namespace {

// The probe after the terminal sent these bytes; true in `complete` once the answers ended.
TerminalProbe answered(TerminalMode requested, const std::string& bytes, bool& complete) {
    // Runs the bytes through the real input decoder and passes on only the items that are terminal
    // replies, in the order they came.
    TerminalProbe probe(requested);
    TerminalInputDecoder decoder;
    std::vector<TerminalInput> items;
    decoder.feed(bytes, items);
    // Each reply overwrites this, so it ends as what take() returned for the last one. It stays
    // false when the bytes held no reply at all.
    complete = false;
    for (const TerminalInput& item : items) {
        if (const auto* reply = std::get_if<TerminalReply>(&item)) complete = probe.take(*reply);
    }
    return probe;
}

TEST(TerminalProbeTest, TheQuestionsEndWithTheDeviceAttributesAndAskWhatTheModeNeeds) {
    // Device attributes come last because practically every terminal answers them: their reply
    // marks the end even where the questions before were ignored. Auto asks all: a kitty graphics
    // query, the text area and cell size in pixels, and the largest sixel picture.
    EXPECT_EQ(TerminalProbe(TerminalMode::kAuto).questions(),
              "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[14t\x1b[16t\x1b[?2;1;0S\x1b[c");
    // With the mode already requested, the kitty query is left out. The kitty mode below drops the
    // question about sixel pictures instead, and the cell mode needs no answers, so it asks
    // nothing.
    EXPECT_EQ(TerminalProbe(TerminalMode::kSixel).questions(),
              "\x1b[14t\x1b[16t\x1b[?2;1;0S\x1b[c");
    EXPECT_EQ(TerminalProbe(TerminalMode::kKitty).questions(), "\x1b[14t\x1b[16t\x1b[c");
    EXPECT_EQ(TerminalProbe(TerminalMode::kCells).questions(), "");
}

// Sizes come from the window size record, else from the cell size times the cells, else from
// the text area; a size that is zero, beyond any screen, or whose product would overflow an
// int is no size, and the limit the same.
TEST(TerminalProbeTest, AnswersBeyondBeliefCountAsNone) {
    // The record is the geometry known without asking; completed is that record once the answers
    // have filled in its missing pixels. The mode is the one chosen when kAuto was requested.
    struct Case {
        const char* name;
        std::string answers;
        TerminalGeometry record;
        TerminalMode mode;
        TerminalGeometry completed;
        PictureLimit limit;
    };
    // Size answers give the height first. A cell of 16;8 on 80x30 cells makes 640x480; a text area
    // of 485;645 gives whole cells of 16 by 8 and so the same. Cells of 300 pixels make 24000
    // across, which counts as no size, and 9999999 times 65535 is far beyond a 32-bit int. An OK
    // to the kitty query wins over the attribute 4 that stands for sixel, and with neither the
    // mode is kCells. A sixel limit is dropped when kitty is chosen.
    const std::vector<Case> cases = {
        {"xterm as a VT340, its record telling pixels",
         "\x1b[?2;0;1000;1000S\x1b[?63;1;2;4;6;9;15;22c",
         {120, 50, 1444, 1154},
         TerminalMode::kSixel,
         {120, 50, 1444, 1154},
         {1000, 1000}},
        {"kitty, its cell size answered",
         "\x1b_Gi=31;OK\x1b\\\x1b[4;500;700t\x1b[6;16;8t\x1b[?62;22c",
         {80, 30, 0, 0},
         TerminalMode::kKitty,
         {80, 30, 640, 480},
         {}},
        {"a sixel limit told to a terminal that draws kitty graphics",
         "\x1b_Gi=31;OK\x1b\\\x1b[?2;0;1000;1000S\x1b[?63;4c",
         {120, 50, 1440, 1150},
         TerminalMode::kKitty,
         {120, 50, 1440, 1150},
         {}},
        {"the text area only, whole cells of it",
         "\x1b[4;485;645t\x1b[?62c",
         {80, 30, 0, 0},
         TerminalMode::kCells,
         {80, 30, 640, 480},
         {}},
        {"cells of millions of pixels",
         "\x1b[6;9999999;9999999t\x1b[?63;4c",
         {80, 30, 0, 0},
         TerminalMode::kSixel,
         {80, 30, 0, 0},
         {}},
        {"a text area of millions of pixels",
         "\x1b[4;9999999;9999999t\x1b[?63;4c",
         {80, 30, 0, 0},
         TerminalMode::kSixel,
         {80, 30, 0, 0},
         {}},
        {"cells of no pixels",
         "\x1b[6;0;0t\x1b[4;0;0t\x1b[?63;4c",
         {80, 30, 0, 0},
         TerminalMode::kSixel,
         {80, 30, 0, 0},
         {}},
        {"cells that add up past any screen",
         "\x1b[6;300;300t\x1b[?63;4c",
         {80, 30, 0, 0},
         TerminalMode::kSixel,
         {80, 30, 0, 0},
         {}},
        {"a product that would overflow an int",
         "\x1b[6;9999999;9999999t\x1b[?63;4c",
         {65535, 65535, 0, 0},
         TerminalMode::kSixel,
         {65535, 65535, 0, 0},
         {}},
        {"a record of 65535 pixels each way, the cells answered",
         "\x1b[6;16;8t\x1b[?63;4c",
         TerminalGeometry::reported(80, 30, 65535, 65535),
         TerminalMode::kSixel,
         {80, 30, 640, 480},
         {}},
        {"a limit of millions of pixels",
         "\x1b[?2;0;99999999;99999999S\x1b[?63;4c",
         {80, 30, 0, 0},
         TerminalMode::kSixel,
         {80, 30, 0, 0},
         {}},
        {"a limit of no pixels",
         "\x1b[?2;0;0;0S\x1b[?63;4c",
         {80, 30, 0, 0},
         TerminalMode::kSixel,
         {80, 30, 0, 0},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool complete = false;
        const TerminalProbe probe = answered(TerminalMode::kAuto, c.answers, complete);
        // The answers of each case end with the device attributes, so the probe has to be finished
        // whichever other replies are absent.
        EXPECT_TRUE(complete);
        EXPECT_EQ(probe.chosen(), c.mode);
        EXPECT_EQ(probe.completed(c.record), c.completed);
        EXPECT_EQ(probe.pictureLimit(), c.limit);
    }
}

TEST(TerminalGeometryTest, AReportedRecordKeepsOnlyPixelsThatCanBeBelieved) {
    struct Case {
        // Wider than int, so that a count such as 1 << 40 reaches reported() whole and is refused
        // there, not cut short on the way.
        long long columns, rows, width_px, height_px;
        TerminalGeometry expected;
    };
    // 16384 pixels are still believed and 16385 are not. One bad side drops both, as in 16385x480,
    // and 40 pixels for 80 columns are too few. Cell counts are judged apart from each other: with
    // 1 << 40 columns the 30 rows stay, but the pixels go, as they do when there are no cells.
    for (const Case c : {
             Case{80, 30, 640, 480, {80, 30, 640, 480}},
             Case{80, 30, 0, 0, {80, 30, 0, 0}},
             Case{80, 30, 16384, 16384, {80, 30, 16384, 16384}},
             Case{80, 30, 16385, 480, {80, 30, 0, 0}},
             Case{80, 30, 65535, 65535, {80, 30, 0, 0}},
             Case{80, 30, 40, 480, {80, 30, 0, 0}},  // less than a pixel a cell
             Case{0, 0, 640, 480, {0, 0, 0, 0}},
             Case{1LL << 40, 30, 640, 480, {0, 30, 0, 0}},
         }) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) + ", " +
                     std::to_string(c.width_px) + "x" + std::to_string(c.height_px));
        EXPECT_EQ(TerminalGeometry::reported(c.columns, c.rows, c.width_px, c.height_px),
                  c.expected);
    }
}

}  // namespace
}  // namespace zelk
