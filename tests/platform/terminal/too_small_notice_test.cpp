// The message a terminal too small for the screen shows, wrapped to its width.
#include "platform/terminal/too_small_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelk {
namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
    return text;
}

// From 80 columns down to 20 every message is its words in order, each line as full as the
// next word allows and none longer than the width, no word broken.
TEST(TooSmallNoticeTest, EachMessageWrapsWholeAtWordBoundariesDownToTwentyColumns) {
    const TerminalGeometry small{20, 8, 0, 0};
    const std::vector<std::string> messages = {
        TooSmallNotice::needsCharacters(80, 30, small),
        TooSmallNotice::needsPixels(640, 480, TerminalGeometry{60, 20, 600, 400}),
        TooSmallNotice::needsLargerPictures(640, 480, PictureLimit{600, 400}),
    };
    EXPECT_EQ(messages[0],
              "ZELK Viewer needs 80x30 characters, this terminal has 20x8: please make it larger.");
    for (const std::string& message : messages) {
        for (int width = 80; width >= 20; --width) {
            SCOPED_TRACE(message + " at " + std::to_string(width));
            const std::vector<std::string> lines = TooSmallNotice::wrapped(message, width);
            EXPECT_EQ(joined(lines), message);
            for (std::size_t i = 0; i < lines.size(); ++i) {
                EXPECT_LE(lines[i].size(), static_cast<std::size_t>(width));
                if (i + 1 < lines.size()) {
                    const std::string next_word = lines[i + 1].substr(0, lines[i + 1].find(' '));
                    EXPECT_GT(lines[i].size() + 1 + next_word.size(),
                              static_cast<std::size_t>(width));
                }
            }
        }
    }
}

TEST(TooSmallNoticeTest, AWordLongerThanTheLineIsCutAndRowsBoundWhatIsShown) {
    EXPECT_EQ(TooSmallNotice::wrapped("a characters, b", 5),
              (std::vector<std::string>{"a", "chara", "cters", ", b"}));
    EXPECT_EQ(TooSmallNotice::wrapped("anything", 0), std::vector<std::string>{});
    EXPECT_EQ(TooSmallNotice::shown("one two three", TerminalGeometry{5, 2, 0, 0}),
              "\x1b[1Hone\x1b[2Htwo");
}

}  // namespace
}  // namespace zelk
