/*
 * Plays a scripted user against a virtual clock and records what the program shows. Keys move from
 * typed bursts and timed entries into one queue, from which polls and waits take them; the clock
 * advances only in a wait for a key or a tick. A requested end is thrown as EndRequest from the
 * next poll, wait or service call, before another key is handed out.
 */
#include "platform/memory/memory_platform.h"

#include <algorithm>

#include "core/fatal_error.h"

namespace zelk {

void MemoryPlatform::type(KeyPress key) {
    typed_.push_back({key});
}

void MemoryPlatform::typeTogether(std::initializer_list<KeyPress> keys) {
    typed_.emplace_back(keys);
}

std::size_t MemoryPlatform::keysLeft() const {
    std::size_t keys = timed_.size() + queue_.size();
    for (const auto& burst : typed_) keys += burst.size();
    return keys;
}

void MemoryPlatform::typeText(std::string_view characters) {
    for (const char c : characters) type(KeyPress::character(static_cast<std::uint8_t>(c)));
}

void MemoryPlatform::typeAhead(KeyPress key) {
    queue_.push_back(key);
}

void MemoryPlatform::typeAtTick(std::uint64_t tick, KeyPress key) {
    // A key goes behind those of the same tick, so these arrive in the order given and the front
    // is the earliest.
    const auto later = std::find_if(timed_.begin(), timed_.end(),
                                    [tick](const TimedKey& timed) { return timed.tick > tick; });
    timed_.insert(later, {tick, key});
    releaseTimedKeys();
}

bool MemoryPlatform::openDisplay() {
    if (display_fails_) return false;
    display_open_ = true;
    return true;
}

void MemoryPlatform::showFrame(const Framebuffer& frame, const FrameRegion& changed) {
    last_frame_ = frame;
    if (keep_frames_) frames_.push_back(frame);
    changed_regions_.push_back(changed);
}

void MemoryPlatform::restoreStartState() {
    display_open_ = false;
    restored_ = true;
}

void MemoryPlatform::writeStartScreen(std::string_view text, int colour) {
    start_screen_text_ += text;
    start_screen_colour_ = colour;
}

void MemoryPlatform::serveWhileWaiting() {
    ++served_while_waiting_;
    if (end_requested_) throw EndRequest();
}

void MemoryPlatform::countCall() {
    // The count is raised before the comparison, so the initial 0 of end_at_call_ does not match
    // the first call. Callers test the flag afterwards and end within that same call.
    if (++calls_ == end_at_call_) end_requested_ = true;
}

KeyPress MemoryPlatform::takeKey() {
    countCall();
    return takeQueuedKey();
}

// Only keys already in the queue: a person types the next keys of the script once the program
// waits for them, not while it polls through a flush.
KeyPress MemoryPlatform::takeQueuedKey() {
    if (end_requested_) throw EndRequest();
    if (queue_.empty()) return KeyPress();
    const KeyPress key = queue_.front();
    queue_.pop_front();
    return key;
}

KeyPress MemoryPlatform::waitForKey() {
    countCall();
    if (end_requested_) throw EndRequest();
    // One burst is released for a wait that finds the queue empty, and typed bursts go before the
    // clock is moved to a timed key.
    if (queue_.empty() && !typed_.empty()) {
        queue_.insert(queue_.end(), typed_.front().begin(), typed_.front().end());
        typed_.pop_front();
    }
    if (queue_.empty() && !timed_.empty()) {
        // Nothing else will happen: the clock runs on to the next timed key.
        tick_ = timed_.front().tick;
        // Keys that share this tick are queued together. The clock cannot have gone back, as keys
        // due earlier have already left timed_.
        releaseTimedKeys();
    }
    if (queue_.empty()) {
        if (end_when_script_done_) throw EndRequest();
        throw ScriptExhausted();
    }
    return takeQueuedKey();
}

void MemoryPlatform::waitForTickAfter(std::uint64_t tick) {
    countCall();
    if (end_requested_) throw EndRequest();
    // A clock already past the tick stays put, so the wait costs no time.
    if (tick_ == tick) ++tick_;
    releaseTimedKeys();
}

void MemoryPlatform::releaseTimedKeys() {
    while (!timed_.empty() && timed_.front().tick <= tick_) {
        queue_.push_back(timed_.front().key);
        timed_.pop_front();
    }
}

}  // namespace zelk
