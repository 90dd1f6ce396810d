#pragma once

#include <array>
#include <cstddef>

#include "core/input/key_press.h"

namespace zelk {

// The keys typed and not yet read, oldest first: one buffer for every host and the test double,
// so that a test sees the limit the hosts have. A key typed while it is full is dropped and the
// earlier ones are kept, as a full PC keyboard buffer does. A fixed ring: keys still go in and
// out when the heap is exhausted, on the way to the error stop.
class KeyBuffer {
  public:
    static constexpr std::size_t kCapacity = 256;

    // False when the buffer was full and the key was dropped.
    bool put(KeyPress key);
    // The oldest key, or an empty KeyPress when none waits.
    KeyPress take();
    void clear();

    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }

  private:
    std::array<KeyPress, kCapacity> keys_{};
    std::size_t oldest_ = 0;
    std::size_t count_ = 0;
};

}  // namespace zelk
