/*
 * Finds the slot for a new key from the oldest slot and the count.
 */
#include "core/input/key_buffer.h"

namespace zelk {

bool KeyBuffer::put(KeyPress key) {
    if (count_ == kCapacity) return false;
    // With oldest_ 255 and count_ 1, this is slot 0.
    keys_[(oldest_ + count_) % kCapacity] = key;
    ++count_;
    return true;
}

KeyPress KeyBuffer::take() {
    if (count_ == 0) return KeyPress();
    const KeyPress key = keys_[oldest_];
    oldest_ = (oldest_ + 1) % kCapacity;
    --count_;
    return key;
}

void KeyBuffer::clear() {
    oldest_ = 0;
    count_ = 0;
}

}  // namespace zelk
