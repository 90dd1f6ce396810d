/*
 * Writes one line through a console on the memory platform and reads its text, colour and
 * following row back.
 */
#include <gtest/gtest.h>

#include "core/console.h"
#include "platform/memory_platform.h"
#include "support/screen_reader.h"

namespace zelk {
namespace {

TEST(ConsoleReadBack, TextWrittenIsReadBackWithItsColour) {
    MemoryPlatform platform;
    Console console(platform);
    console.open();
    console.moveTo(3, 5);
    console.setColour(14);
    console.write("Hello, world");
    console.endLine();
    // Columns count from 1, so column 5 leaves four blanks before the text.
    EXPECT_EQ(testing::rowTrimmed(console.framebuffer(), 3), "    Hello, world");
    EXPECT_EQ(testing::cellColour(console.framebuffer(), 3, 5), 14);
    EXPECT_EQ(console.row(), 4);
}

}  // namespace
}  // namespace zelk
