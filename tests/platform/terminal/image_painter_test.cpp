// The scale of the picture in the pixel modes, and when the screen does not fit: from the
// terminal's size in pixels, the largest picture it draws and the viewer's own bound.
#include "platform/terminal/image_painter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelk {
namespace {

// The picture's size in what the painter sends: the raster attributes of a sixel picture, the
// s and v keys of a kitty one.
std::string pictureSize(const std::string& bytes) {
    const std::size_t raster = bytes.find("q\"1;1;");
    if (raster != std::string::npos) {
        const std::size_t start = raster + 6;
        const std::size_t end = bytes.find_first_not_of("0123456789;", start);
        std::string size = bytes.substr(start, end - start);
        size[size.find(';')] = 'x';
        return size;
    }
    const std::size_t width = bytes.find(",s=");
    const std::size_t height = bytes.find(",v=");
    if (width == std::string::npos || height == std::string::npos) return "none";
    const auto number = [&bytes](std::size_t at) {
        return bytes.substr(at + 3, bytes.find_first_not_of("0123456789", at + 3) - at - 3);
    };
    return number(width) + "x" + number(height);
}

TEST(ImagePainterTest, TheScaleIsTheLargestThatFitsThePaneTheLimitAndTheBound) {
    struct Case {
        const char* name;
        ImagePainter::Protocol protocol;
        TerminalGeometry geometry;
        PictureLimit limit;
        int scale;  // 0: the screen does not fit
        const char* picture;
        const char* message;  // what the message says of the sizes, when it does not fit
    };
    constexpr auto kSixel = ImagePainter::Protocol::kSixel;
    constexpr auto kKitty = ImagePainter::Protocol::kKitty;
    const std::vector<Case> cases = {
        {"a large xterm, no limit told", kSixel, {120, 50, 1444, 1154}, {}, 2, "1280x960", ""},
        {"a large xterm within its limit of 1000x1000",
         kSixel,
         {120, 50, 1444, 1154},
         {1000, 1000},
         1,
         "640x480",
         ""},
        {"a limit that holds scale 2",
         kSixel,
         {240, 100, 2888, 2308},
         {2000, 1000},
         2,
         "1280x960",
         ""},
        {"a limit below the screen",
         kSixel,
         {120, 50, 1444, 1154},
         {600, 400},
         0,
         "",
         "needs pictures of 640x480 pixels, this terminal draws at most 600x400"},
        {"a pane of the largest size believed",
         kKitty,
         {300, 150, 16384, 16384},
         {},
         6,
         "3840x2880",
         ""},
        {"pixels not told, cells enough", kKitty, {80, 30, 0, 0}, {}, 1, "640x480", ""},
        {"pixels not told, too few cells",
         kSixel,
         {79, 30, 0, 0},
         {},
         0,
         "",
         "needs 80x30 characters, this terminal has 79x30"},
        {"too few pixels",
         kKitty,
         {100, 40, 600, 400},
         {},
         0,
         "",
         "needs 640x480 pixels, this terminal has 600x400"},
        {"a record of 65535 pixels each way",
         kKitty,
         TerminalGeometry::reported(80, 30, 65535, 65535),
         {},
         1,
         "640x480",
         ""},
        {"just the screen", kSixel, {80, 30, 640, 480}, {640, 480}, 1, "640x480", ""},
    };
    Framebuffer frame;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImagePainter painter(c.protocol, c.limit);
        EXPECT_EQ(painter.fits(c.geometry), c.scale > 0);
        if (c.scale == 0) {
            EXPECT_NE(painter.tooSmallMessage(c.geometry).find(c.message), std::string::npos)
                << painter.tooSmallMessage(c.geometry);
            continue;
        }
        painter.restart(c.geometry);
        EXPECT_EQ(painter.scale(), c.scale);
        EXPECT_EQ(pictureSize(painter.paint(frame, FrameRegion::whole())), c.picture);
    }
}

}  // namespace
}  // namespace zelk
