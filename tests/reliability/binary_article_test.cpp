// A binary file named as an article is shown, byte for byte, as the glyphs of its codes: every
// code but the two that the line rules give a meaning (CR ends a line, Ctrl-Z the data).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/display/font.h"
#include "core/input/key_press.h"
#include "support/screen_reader.h"
#include "support/scripted_run.h"

namespace zelk {
namespace {

constexpr const char* kDirectory = "MAG/";
constexpr int kCodes = 256;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kCtrlZ = 26;
constexpr std::size_t kCodesPerLine = 64;  // a line that fits one row

TEST(BinaryArticle, EveryCodeIsShownAsItsGlyph) {
    std::vector<std::uint8_t> shown_codes;
    for (int code = 0; code < kCodes; ++code) {
        if (code != kCarriageReturn && code != kCtrlZ)
            shown_codes.push_back(static_cast<std::uint8_t>(code));
    }
    std::string article;
    for (std::size_t i = 0; i < shown_codes.size(); ++i) {
        article += static_cast<char>(shown_codes[i]);
        if ((i + 1) % kCodesPerLine == 0 || i + 1 == shown_codes.size()) article += "\r\n";
    }
    // What follows the Ctrl-Z is no longer text and never reaches the screen.
    article += std::string(1, static_cast<char>(kCtrlZ)) + "AFTER THE END\r\n";

    testing::ScriptedRun run;
    run.files().addFile(std::string(kDirectory) + "VIEW.DAT", "1\r\nBINARY.BIN Everything\r\n");
    run.files().addFile(std::string(kDirectory) + "BINARY.BIN", article);
    run.toTheMenu(kDirectory);
    run.enter();                                 // open the article
    run.key(KeyPress::character(key::kSmallP));  // and print its only page
    run.enter();
    run.key(KeyPress::character(key::kSmallQ));

    // Keep the page as it was shown: the menu comes back after it.
    run.keepFrames();
    ASSERT_EQ(run.run(), 0) << run.report();
    const Framebuffer* page = nullptr;
    for (const Framebuffer& frame : run.platform().frames()) {
        if (testing::rowText(frame, 1)[1] == '\x01') page = &frame;
    }
    ASSERT_NE(page, nullptr) << "no frame shows the article";

    const auto& glyphs = fontGlyphs();
    const std::size_t lines = (shown_codes.size() + kCodesPerLine - 1) / kCodesPerLine;
    for (std::size_t i = 0; i < shown_codes.size(); ++i) {
        const int row = static_cast<int>(i / kCodesPerLine) + 1;
        const std::size_t column = i % kCodesPerLine;
        SCOPED_TRACE("code " + std::to_string(shown_codes[i]));
        const auto seen = static_cast<std::uint8_t>(testing::rowText(*page, row)[column]);
        // Codes whose glyphs look the same read back as one of them.
        EXPECT_EQ(glyphs[seen], glyphs[shown_codes[i]]);
    }
    EXPECT_EQ(testing::rowTrimmed(*page, static_cast<int>(lines) + 1), "");

    // The printer gets the same bytes, each line ended with CR LF, nothing after the Ctrl-Z.
    ASSERT_EQ(run.printer().pages().size(), 1u);
    EXPECT_EQ(run.printer().pages().front(),
              article.substr(0, article.find(static_cast<char>(kCtrlZ))));
}

}  // namespace
}  // namespace zelk
