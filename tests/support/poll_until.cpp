/*
 * Polls on the steady clock, which wall clock changes don't move; the question comes before the
 * deadline test, so even a zero timeout asks once.
 */
#include "support/poll_until.h"

#include <thread>

namespace zelk::testing {

bool pollUntil(const std::function<bool()>& happened, std::chrono::milliseconds timeout,
               std::chrono::milliseconds pause) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (happened()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(pause);
    }
}

}  // namespace zelk::testing
