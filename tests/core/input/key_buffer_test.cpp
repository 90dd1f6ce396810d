/*
 * Checks KeyBuffer as a first-in, first-out queue of limited size. A put into a full buffer
 * answers false and changes nothing, and a take from an empty one gives an empty KeyPress.
 * Numbered keys show which key comes out, not just how many.
 */
#include "core/input/key_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zelk {
namespace {

// The cast keeps the low 8 bits, so numbers 256 apart give equal keys: 256 looks like 0.
KeyPress numbered(std::size_t number) {
    return KeyPress::character(static_cast<std::uint8_t>(number));
}

TEST(KeyBufferTest, KeysComeOutOldestFirstAndAnEmptyBufferGivesNoKey) {
    KeyBuffer keys;
    EXPECT_TRUE(keys.take().empty());
    EXPECT_TRUE(keys.put(KeyPress::character(key::kEnter)));
    EXPECT_TRUE(keys.put(KeyPress::extended(scan::kUp)));
    EXPECT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys.take(), KeyPress::character(key::kEnter));
    EXPECT_EQ(keys.take(), KeyPress::extended(scan::kUp));
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(keys.take().empty());
}

TEST(KeyBufferTest, AKeyPastTheLimitIsDroppedAndTheEarlierOnesKept) {
    KeyBuffer keys;
    for (std::size_t i = 0; i < KeyBuffer::kCapacity; ++i) EXPECT_TRUE(keys.put(numbered(i)));
    EXPECT_FALSE(keys.put(KeyPress::character(key::kEnter)));
    EXPECT_EQ(keys.size(), KeyBuffer::kCapacity);
    // The oldest key is still first, so the refused one did not overwrite it.
    EXPECT_EQ(keys.take(), numbered(0));
    // One taken, one more fits: it comes after all the others.
    EXPECT_TRUE(keys.put(KeyPress::character(key::kEscape)));
    EXPECT_FALSE(keys.put(KeyPress::character(key::kEnter)));
    for (std::size_t i = 1; i < KeyBuffer::kCapacity; ++i) ASSERT_EQ(keys.take(), numbered(i));
    EXPECT_EQ(keys.take(), KeyPress::character(key::kEscape));
    EXPECT_TRUE(keys.empty());
}

// Keys put and taken in turns many times round the ring keep their order, and a cleared
// buffer holds nothing of what was there.
TEST(KeyBufferTest, KeysKeepTheirOrderRoundTheRing) {
    KeyBuffer keys;
    std::size_t next_put = 0;
    std::size_t next_taken = 0;
    for (int round = 0; round < 10; ++round) {
        for (int i = 0; i < 100; ++i) ASSERT_TRUE(keys.put(numbered(next_put++)));
        for (int i = 0; i < 70; ++i) ASSERT_EQ(keys.take(), numbered(next_taken++));
        // Each round leaves 30 more keys than before. With fewer than 100 places free, the next
        // round's puts could not all succeed, so the buffer is drained first.
        if (keys.size() > KeyBuffer::kCapacity - 100) {
            while (!keys.empty()) ASSERT_EQ(keys.take(), numbered(next_taken++));
        }
    }
    // Ten rounds put 1000 keys; each was either taken or is still waiting.
    EXPECT_EQ(next_taken + keys.size(), next_put);
    keys.clear();
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(keys.take().empty());
    EXPECT_TRUE(keys.put(KeyPress::character(key::kEnter)));
    EXPECT_EQ(keys.take(), KeyPress::character(key::kEnter));
}

}  // namespace
}  // namespace zelk
