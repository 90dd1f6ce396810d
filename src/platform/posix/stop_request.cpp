#include "platform/posix/stop_request.h"

#include <atomic>

namespace zelk {

namespace {

// Lock-free, so a handler may set it whatever the thread was doing.
std::atomic<bool> g_stop_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void requestStop() noexcept {
    g_stop_requested.store(true, std::memory_order_relaxed);
}

bool stopRequested() noexcept {
    return g_stop_requested.load(std::memory_order_relaxed);
}

void clearStopRequest() noexcept {
    g_stop_requested.store(false, std::memory_order_relaxed);
}

}  // namespace zelk
