/*
 * Checks rectangular blocks of screen pixels: cutting them out of the display, drawing them back
 * with XOR, and packing them into 16-bit words. The fixture's tests go through a console whose
 * screen is filled with noise beforehand, so a pixel taken from or put in the wrong place is
 * likely to show. The stored-form tests need no console: they pack a block with store, then look
 * at the words or read them back with load. Expected failures name both the error number and the
 * location, which tells apart checks that raise the same error.
 */
#include "core/display/screen_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/console/console.h"
#include "core/console/viewer_state.h"
#include "core/display/colour.h"
#include "core/errors/error_number.h"
#include "core/errors/location.h"
#include "platform/memory/memory_platform.h"
#include "support/expect_fatal.h"
#include "support/screen_reader.h"

namespace zelk {
namespace {

using testing::expectFatal;

// The same seed gives the same picture on any platform, since the standard fixes the output of
// mt19937. The remainder by 16 keeps colours within 0 to 15.
ScreenBlock noiseBlock(int width_px, int height_px, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> colours(static_cast<std::size_t>(width_px * height_px));
    for (auto& colour : colours) colour = static_cast<std::uint8_t>(random() % 16);
    return ScreenBlock(width_px, height_px, colours);
}

// Sizes are compared first, so that the loop never asks b for a pixel outside it.
bool samePixels(const ScreenBlock& a, const ScreenBlock& b) {
    if (a.widthPx() != b.widthPx() || a.heightPx() != b.heightPx()) return false;
    for (int y = 0; y < a.heightPx(); ++y) {
        for (int x = 0; x < a.widthPx(); ++x) {
            if (a.at(x, y) != b.at(x, y)) return false;
        }
    }
    return true;
}

// The stored form as bytes, in the order they lie in memory.
std::vector<std::uint8_t> storedBytes(const std::vector<std::int16_t>& words, std::size_t count) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < count; ++i) {
        // Byte i comes from word i / 2, low byte first: a width of 181 gives 0xB5, then 0x00.
        // Shifting the value gives this order whatever the host's own byte order.
        const auto word = static_cast<std::uint16_t>(words[i / 2]);
        bytes.push_back(static_cast<std::uint8_t>(i % 2 == 0 ? word & 0xFF : word >> 8));
    }
    return bytes;
}

// Gives each test a fresh console with a full screen of the same noise.
class ScreenBlockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        console_.open();
        console_.xorBlock(0, 0, noiseBlock(Framebuffer::kWidthPx, Framebuffer::kHeightPx, 1234));
    }

    MemoryPlatform platform_;
    // Built from platform_, so it must stay declared after it: members are initialised in the
    // order of declaration.
    Console console_{platform_};
};

TEST_F(ScreenBlockTest, CornersInAnyOrderGiveTheSameBlock) {
    // Both corners belong to the block: 380 - 200 + 1 = 181 wide, 20 - 1 + 1 = 20 high. Stored, a
    // plane row takes 23 bytes, so 4 + 23 * 4 planes * 20 rows = 1844 bytes, within the 2002
    // offered.
    const ScreenBlock reference = console_.captureBlock(200, 1, 380, 20, 2002);
    EXPECT_EQ(reference.widthPx(), 181);
    EXPECT_EQ(reference.heightPx(), 20);
    EXPECT_EQ(reference.storedSizeBytes(), 1844u);
    EXPECT_EQ(reference.at(0, 0), console_.framebuffer().at(200, 1));
    EXPECT_EQ(reference.at(180, 19), console_.framebuffer().at(380, 20));

    // The other three ways to name the same rectangle by two opposite corners.
    const struct {
        int x1, y1, x2, y2;
    } orders[] = {{380, 20, 200, 1}, {200, 20, 380, 1}, {380, 1, 200, 20}};
    for (const auto& o : orders) {
        SCOPED_TRACE(::testing::Message() << o.x1 << "," << o.y1 << " " << o.x2 << "," << o.y2);
        EXPECT_TRUE(samePixels(console_.captureBlock(o.x1, o.y1, o.x2, o.y2, 2002), reference));
    }
}

TEST_F(ScreenBlockTest, CaptureChecksCornersThenCapacity) {
    // One byte short of the 1844 needed is refused; the exact size below is accepted.
    expectFatal([&] { console_.captureBlock(200, 1, 380, 20, 1843); }, error::kIllegalFunctionCall,
                location::kConsoleCaptureCapacity);
    EXPECT_NO_THROW(console_.captureBlock(200, 1, 380, 20, 1844));

    const struct {
        int x1, y1, x2, y2;
    } off_screen[] = {
        {-1, 0, 10, 10}, {0, -1, 10, 10}, {0, 0, 640, 10}, {0, 0, 10, 480}, {640, 480, 0, 0}};
    // The capacity is ample here, so only the corner can cause the error. The last valid column is
    // 639 and the last valid row 479.
    for (const auto& o : off_screen) {
        SCOPED_TRACE(::testing::Message() << o.x1 << "," << o.y1 << " " << o.x2 << "," << o.y2);
        expectFatal([&] { console_.captureBlock(o.x1, o.y1, o.x2, o.y2, 1000000); },
                    error::kIllegalFunctionCall, location::kConsoleCaptureCorner);
    }
    // The largest block there is: 80 bytes * 4 planes * 480 rows + 4 = 153604.
    const ScreenBlock whole = console_.captureBlock(639, 479, 0, 0, 153604);
    EXPECT_EQ(whole.storedSizeBytes(), 153604u);
    expectFatal([&] { console_.captureBlock(639, 479, 0, 0, 153603); }, error::kIllegalFunctionCall,
                location::kConsoleCaptureCapacity);
}

TEST_F(ScreenBlockTest, XorTwiceRestoresAndTouchesOnlyTheBlock) {
    // A copy, not a reference, because the drawing below changes the console's own frame.
    const Framebuffer before = console_.framebuffer();
    const ScreenBlock block = noiseBlock(181, 20, 99);
    console_.xorBlock(100, 50, block);
    for (int y = 0; y < Framebuffer::kHeightPx; ++y) {
        for (int x = 0; x < Framebuffer::kWidthPx; ++x) {
            // The far limits are exclusive: 100 + 181 = 281 and 50 + 20 = 70.
            const bool inside = x >= 100 && x < 281 && y >= 50 && y < 70;
            const int expected =
                inside ? before.at(x, y) ^ block.at(x - 100, y - 50) : before.at(x, y);
            if (console_.framebuffer().at(x, y) != expected) {
                // FAIL leaves the test at once, so a misplaced block reports one pixel instead of
                // thousands.
                FAIL() << "pixel (" << x << ", " << y << ")";
            }
        }
    }
    console_.xorBlock(100, 50, block);
    EXPECT_EQ(console_.framebuffer(), before);
}

TEST_F(ScreenBlockTest, XorOntoBlackShowsTheBlockAsCaptured) {
    const ScreenBlock block = console_.captureBlock(200, 1, 380, 20, 2002);
    console_.clear();
    console_.xorBlock(10, 400, block);
    // XOR with colour 0 leaves a colour as it is. The far corner is 10 + 180 = 190 and 400 + 19 =
    // 419.
    EXPECT_TRUE(samePixels(console_.captureBlock(10, 400, 190, 419, 2002), block));
}

TEST_F(ScreenBlockTest, XorPastAnEdgeIsError5) {
    const ScreenBlock block = noiseBlock(181, 20, 7);
    const Framebuffer before = console_.framebuffer();
    // The last places that fit are x = 640 - 181 = 459 and y = 480 - 20 = 460; one further is
    // refused.
    const struct {
        int x, y;
        bool fits;
    } places[] = {{459, 0, true}, {460, 0, false}, {0, 460, true},  {0, 461, false},
                  {-1, 0, false}, {0, -1, false},  {459, 460, true}};
    for (const auto& p : places) {
        SCOPED_TRACE(::testing::Message() << p.x << "," << p.y);
        if (p.fits) {
            console_.xorBlock(p.x, p.y, block);
            // The second XOR undoes the first, so each place starts from the same screen.
            console_.xorBlock(p.x, p.y, block);
        } else {
            expectFatal([&] { console_.xorBlock(p.x, p.y, block); }, error::kIllegalFunctionCall,
                        location::kConsoleXorBlock);
        }
        // After a refusal this also proves that no part of the block was drawn.
        EXPECT_EQ(console_.framebuffer(), before);
    }
}

// Width 10, one row: ceil(10/8) = 2 bytes a plane row; plane order bit 3, 2, 1, 0; the
// leftmost pixel in the top bit; the six bits past the right edge 0.
TEST(ScreenBlockStoredForm, LaysOutPlaneRowsMostSignificantBitLeftmost) {
    // Colours 8, 4, 2 and 1 each set a single plane, so swapped planes would show; colour 15 sets
    // all four in the second byte of the row.
    std::vector<std::uint8_t> colours(10, 0);
    colours[0] = 8;
    colours[1] = 4;
    colours[2] = 2;
    colours[3] = 1;
    colours[9] = 15;
    const ScreenBlock block(10, 1, colours);
    ASSERT_EQ(block.storedSizeBytes(), 12u);

    std::vector<std::int16_t> words(6, -1);  // every bit set, so a missed padding bit shows
    block.store(words);
    const std::vector<std::uint8_t> expected = {10,   0,    1, 0,  // w, h
                                                0x80, 0x40,        // bit 3: pixels 0 and 9
                                                0x40, 0x40,        // bit 2: pixels 1 and 9
                                                0x20, 0x40,        // bit 1: pixels 2 and 9
                                                0x10, 0x40};       // bit 0: pixels 3 and 9
    EXPECT_EQ(storedBytes(words, 12), expected);
}

TEST(ScreenBlockStoredForm, RoundTripsEveryShape) {
    std::mt19937 seeds(1234);
    for (int trial = 0; trial < 200; ++trial) {
        // Each shape has its own seed, shown in the trace, so a failing one can be rebuilt without
        // the trials before it.
        const auto seed = static_cast<std::uint32_t>(seeds());
        std::mt19937 random(seed);
        // Widths 1 to 40 cover each possible number of padding bits in a row's last byte.
        const int width_px = 1 + static_cast<int>(random() % 40);
        const int height_px = 1 + static_cast<int>(random() % 6);
        SCOPED_TRACE(::testing::Message() << width_px << "x" << height_px << ", seed " << seed);
        const ScreenBlock block =
            noiseBlock(width_px, height_px, static_cast<std::uint32_t>(random()));
        const std::size_t size = block.storedSizeBytes();
        EXPECT_EQ(size, 4 + 4 * static_cast<std::size_t>((width_px + 7) / 8 * height_px));
        std::vector<std::int16_t> words((size + 1) / 2, 0);
        block.store(words);
        EXPECT_TRUE(samePixels(ScreenBlock::load(words), block));
        // EXPECT_TRUE alone would let the loop go on; this assertion ends the test.
        ASSERT_FALSE(::testing::Test::HasFailure()) << "stopped at the first failing shape";
    }
}

TEST(ScreenBlockStoredForm, TheTitleBlockFitsTheStateBitmap) {
    ViewerState state;
    // A marker value, so that a write beyond the block's 922 words (0 to 921) can be seen.
    state.title_bitmap.fill(-1);
    const ScreenBlock block = noiseBlock(181, 20, 5);
    block.store(state.title_bitmap);
    EXPECT_EQ(state.title_bitmap[0], 181);
    EXPECT_EQ(state.title_bitmap[1], 20);
    EXPECT_EQ(state.title_bitmap[922], -1);  // the first word past the 1844 bytes is left alone
    EXPECT_TRUE(samePixels(ScreenBlock::load(state.title_bitmap), block));
}

TEST(ScreenBlockStoredForm, BuffersTooSmallAreError5) {
    const ScreenBlock block = noiseBlock(181, 20, 5);
    // 921 words are 1842 bytes, two fewer than the block needs.
    std::vector<std::int16_t> short_words(921, 0);
    expectFatal([&] { block.store(short_words); }, error::kIllegalFunctionCall,
                location::kScreenBlockStore);

    // Sizes that announce more than the words hold.
    std::vector<std::int16_t> words(921, 0);
    words[0] = 181;
    words[1] = 20;
    expectFatal([&] { ScreenBlock::load(words); }, error::kIllegalFunctionCall,
                location::kScreenBlockLoadSize);
    // Such a header asks for 8192 * 4 * 65535 + 4 = 2147450884 bytes, which must be refused
    // against the words given.
    words[0] = -1;  // 65535 wide
    words[1] = -1;
    expectFatal([&] { ScreenBlock::load(words); }, error::kIllegalFunctionCall,
                location::kScreenBlockLoadSize);
    // A single word cannot hold both width and height; this has its own location, apart from the
    // size check.
    expectFatal([&] { ScreenBlock::load(std::span<const std::int16_t>(words).first(1)); },
                error::kIllegalFunctionCall, location::kScreenBlockLoad);
}

}  // namespace
}  // namespace zelk
