// Texts and names between the viewer's code page 437 and the page's Unicode, and printing a
// page through the browser host from a whole run of the viewer.
#include "platform/browser/page_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/display/cell_renderer.h"
#include "core/display/colour.h"
#include "core/display/font.h"
#include "core/display/frame_region.h"
#include "core/display/framebuffer.h"
#include "core/input/key_press.h"
#include "fake_page.h"
#include "platform/browser/browser_platform.h"
#include "platform/browser/browser_printer_port.h"
#include "platform/memory/memory_file_system.h"
#include "viewer/viewer.h"

namespace zelk {
namespace {

using testing::fakePage;

TEST(PageText, PrintedBytesBecomeLinesOfText) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"CR LF ends a line", "ONE\r\nTWO\r\n", "ONE\nTWO\n"},
        {"a lone LF and a lone CR end a line too", "A\nB\rC", "A\nB\nC"},
        {"form feed starts a page", "A\r\n\fB\r\n", "A\n\fB\n"},
        {"other control codes show nothing",
         "\x01"
         "A\x1B"
         "B\x07\r\n",
         "AB\n"},
        {"code page 437 characters", "\xC9\xCD\xBB \x81\x7F\r\n",
         "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \xC3\xBC\xE2\x8C\x82\n"},
        {"nothing", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(printedText(c.bytes), c.text);
    }
}

std::string textOf(const Framebuffer& frame) {
    const CellRenderer reader;
    CellGrid cells{};
    reader.render(frame, FrameRegion::whole(), cells);
    return screenText(cells);
}

// Every cell reads as the glyph it shows, whether the console drew it as text or its pixels
// were written otherwise (the prompt's typed line, the title's picture); code 0 is a blank.
TEST(PageText, TheScreensTextHoldsTheGlyphsTheScreenShows) {
    Framebuffer frame;
    frame.drawGlyph(0, 0, 'A', colour::kYellow);
    frame.drawGlyph(0, 1, 0x01, colour::kYellow);  // the PC's smiley
    frame.drawGlyph(0, 2, '\0', colour::kYellow);
    frame.drawGlyph(0, 3, 0xC9, colour::kLightRed);  // a corner of a double box
    frame.drawGlyph(1, 79, 'Z', colour::kBrightWhite);
    // A glyph written pixel by pixel, as a picture is.
    const Glyph& c = fontGlyphs()['C'];
    for (int y = 0; y < kGlyphHeightPx; ++y) {
        for (int x = 0; x < kGlyphWidthPx; ++x) {
            if ((c[static_cast<std::size_t>(y)] >> (kGlyphWidthPx - 1 - x)) & 1)
                frame.set(x, 2 * kGlyphHeightPx + y, colour::kYellow);
        }
    }
    frame.drawGlyph(29, 0, 'L', colour::kYellow);

    std::string expected = "A\xE2\x98\xBA \xE2\x95\x94\n" + std::string(79, ' ') + "Z\nC\n";
    for (int row = 3; row < 29; ++row) expected += "\n";
    expected += "L\n";
    EXPECT_EQ(textOf(frame), expected);
}

TEST(PageText, NamesFromThePageInCodePage437) {
    EXPECT_EQ(cp437Name("magazine/VIEW.DAT"), "magazine/VIEW.DAT");
    EXPECT_EQ(cp437Name("Caf\xC3\xA9/\xC3\x9C"
                        "BER.TXT"),
              "Caf\x82/\x9A"
              "BER.TXT");
    EXPECT_EQ(cp437Name(""), "");
    EXPECT_EQ(cp437Name("EURO\xE2\x82\xAC.TXT"), std::nullopt) << "no code page 437 euro sign";
    EXPECT_EQ(cp437Name("A\x01.TXT"), std::nullopt) << "a control character names nothing";
}

// The whole viewer on the browser host: P in the pager hands the page on screen to the print
// dialog as text, each line as printed (an 80-character line followed by the printer's empty
// line), and Q ends the run normally.
TEST(BrowserHostRun, PrintingThePageReachesThePrintDialogAsText) {
    testing::resetPage();
    MemoryFileSystem files;
    files.addFile("MAG/VIEW.DAT", "1\r\nWIDEPG1.TXT Wide\r\n");
    const std::string wide(80, '=');
    files.addFile("MAG/WIDEPG1.TXT", wide +
                                         "\r\n\x81"
                                         "ber\r\n");
    auto platform = std::make_unique<BrowserPlatform>();
    BrowserPrinterPort printer;

    auto type = [&](DomKeyDown key_down) {
        fakePage().on_wait.push_back([&platform, key_down] { platform->keyDown(key_down); });
    };
    const DomKeyDown enter{"Enter", "Enter", 0};
    type(enter);  // the title
    for (const char c : std::string("MAG/")) {
        const std::string key(1, c);
        fakePage().on_wait.push_back([&platform, key] { platform->keyDown({"", key, 0}); });
    }
    type(enter);  // the directory
    type(enter);  // the first entry
    type({"KeyP", "p", 0});
    type(enter);  // past the last page, back to the menu
    type({"KeyQ", "q", 0});

    EXPECT_EQ(Viewer(*platform, files, printer).run(), 0);
    ASSERT_EQ(fakePage().printed.size(), 1u);
    std::string expected = wide +
                           "\n\n\xC3\xBC"
                           "ber\n";
    EXPECT_EQ(fakePage().printed[0].substr(0, expected.size()), expected);
    EXPECT_TRUE(fakePage().on_wait.empty()) << "the run ended before its last key";
    EXPECT_TRUE(fakePage().start_screen_shown);
}

}  // namespace
}  // namespace zelk
