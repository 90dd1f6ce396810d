/*
 * Stands in for the browser page by defining the page bridge's functions over one FakePage object.
 * Output calls record what they were given, sleeps move a pretend clock, and waits run the test's
 * script. Archive members are read through numbered streams that keep their own position.
 */
#include "fake_page.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/browser/page_bridge.h"

namespace zelk::testing {

FakePage& fakePage() {
    static FakePage page;
    return page;
}

void resetPage() {
    // Assigning keeps the object's address, so a reference from fakePage() stays good, but
    // scripted events, open streams and members are dropped.
    fakePage() = FakePage();
}

}  // namespace zelk::testing

namespace zelk::page {

using testing::fakePage;

void openDisplay() {
    fakePage().display_shown = true;
    fakePage().start_screen_shown = false;
}

void showPixels(const std::uint32_t* rgba, int left_px, int top_px, int width_px, int height_px) {
    auto& page = fakePage();
    page.shown.push_back({left_px, top_px, left_px + width_px, top_px + height_px});
    for (int y = top_px; y < top_px + height_px; ++y) {
        for (int x = left_px; x < left_px + width_px; ++x) {
            // The source is the whole 640-pixel-wide frame, not a packed rectangle, so one index
            // serves both sides.
            const auto at = static_cast<std::size_t>(y * 640 + x);
            page.canvas[at] = rgba[at];
        }
    }
}

void showStartScreen() {
    fakePage().display_shown = false;
    fakePage().start_screen_shown = true;
}

void writeStartScreen(std::string_view utf8, std::uint32_t rgb) {
    fakePage().start_screen += utf8;
    fakePage().start_screen_rgb = rgb;
}

void print(std::string_view utf8) {
    fakePage().printed.emplace_back(utf8);
}

void showScreenText(std::string_view utf8) {
    fakePage().screen_texts.emplace_back(utf8);
}

void offerKeys(int keys) {
    fakePage().offered_keys = keys;
}

double nowMs() {
    return fakePage().now_ms;
}

void sleepMs(double duration_ms) {
    fakePage().sleeps_ms.push_back(duration_ms);
    if (duration_ms > 0) fakePage().now_ms += duration_ms;
}

void waitForEvent() {
    auto& page = fakePage();
    ++page.waits;
    page.offered_at_waits.push_back(page.offered_keys);
    if (page.on_wait.empty()) throw testing::PageScriptDone();
    // The event is copied and removed before it runs, so it may queue further events itself.
    const auto event = page.on_wait.front();
    page.on_wait.pop_front();
    event();
}

MemberFault openMember(int stream, int member) {
    auto& page = fakePage();
    const MemberFault fault = page.members.at(member).open_fault;
    // A failed open leaves no stream behind, so there is nothing to close.
    if (fault == MemberFault::kNone) page.streams[stream] = {member, 0};
    return fault;
}

MemberRead readMember(int stream, std::span<std::uint8_t> buffer) {
    auto& page = fakePage();
    ++page.member_reads;
    auto& read = page.streams.at(stream);
    const testing::FakeMember& member = page.members.at(read.member);
    if (read.position >= member.fault_after) return {0, member.fault};
    // A read stops short at the fault and the next one reports it. With the fault after 20,000
    // bytes and a 16,384-byte buffer, the reads give 16,384, then 3,616, then the fault. Without a
    // fault, a count of 0 marks the end.
    const std::size_t end = std::min(member.bytes.size(), member.fault_after);
    const std::size_t count = std::min(buffer.size(), end - read.position);
    std::memcpy(buffer.data(), member.bytes.data() + read.position, count);
    read.position += count;
    return {count, MemberFault::kNone};
}

void closeMember(int stream) {
    fakePage().streams.erase(stream);
}

}  // namespace zelk::page
