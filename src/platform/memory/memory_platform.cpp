#include "platform/memory/memory_platform.h"

#include <algorithm>
#include <utility>

#include "core/errors/fatal_error.h"
#include "core/input/key_mapping.h"

namespace zelk {

void MemoryPlatform::type(KeyPress key) {
    typed_.push_back({{key}, std::nullopt, std::nullopt});
}

void MemoryPlatform::typeTogether(std::initializer_list<KeyPress> keys) {
    typed_.push_back({keys, std::nullopt, std::nullopt});
}

void MemoryPlatform::dropPath(std::string host_path) {
    typed_.push_back({{}, std::move(host_path), std::nullopt});
}

void MemoryPlatform::paste(std::string utf8_text) {
    typed_.push_back({{}, std::nullopt, std::move(utf8_text)});
}

// A drop or a paste still to come counts as one.
std::size_t MemoryPlatform::keysLeft() const {
    std::size_t keys = timed_.size() + keys_.size();
    for (const auto& burst : typed_) {
        keys += burst.keys.size() + (burst.dropped_path || burst.pasted_text ? 1 : 0);
    }
    return keys;
}

void MemoryPlatform::typeText(std::string_view characters) {
    for (const char c : characters) type(KeyPress::character(static_cast<std::uint8_t>(c)));
}

void MemoryPlatform::typeAhead(KeyPress key) {
    keys_.put(key);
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

void MemoryPlatform::writeStartScreen(std::string_view text, ColourIndex colour) {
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
    return keys_.take();
}

KeyPress MemoryPlatform::waitForKey() {
    countCall();
    if (end_requested_) throw EndRequest();
    releaseKeys();
    return nextKeyOrEnd();
}

// The drops and pastes that come next are the line's; a key then comes as at any wait, through
// waitForKey, so that a platform that chooses its keys itself still does here.
LineInput MemoryPlatform::waitForLineInput() {
    while (keys_.empty() && !typed_.empty() &&
           (typed_.front().dropped_path || typed_.front().pasted_text)) {
        Burst burst = std::move(typed_.front());
        typed_.pop_front();
        if (burst.dropped_path) {
            countCall();
            if (end_requested_) throw EndRequest();
            return {KeyPress(), std::move(burst.dropped_path)};
        }
        for (const KeyPress key : keyPressesForPaste(*burst.pasted_text)) keys_.put(key);
    }
    return {waitForKey(), std::nullopt};
}

// Keys come next; a drop or paste among what comes passes with nothing done, as at any wait
// but a line's, and the wait goes on to what comes after it.
void MemoryPlatform::releaseKeys() {
    while (keys_.empty() && !typed_.empty()) {
        Burst burst = std::move(typed_.front());
        typed_.pop_front();
        for (const KeyPress key : burst.keys) keys_.put(key);
    }
}

KeyPress MemoryPlatform::nextKeyOrEnd() {
    if (keys_.empty() && !timed_.empty()) {
        // Nothing else will happen: the clock runs on to the next timed key.
        tick_ = timed_.front().tick;
        releaseTimedKeys();
    }
    if (keys_.empty()) {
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
        keys_.put(timed_.front().key);
        timed_.pop_front();
    }
}

}  // namespace zelk
