#include "platform/browser/page_bridge.h"

#include <emscripten.h>

#include <cmath>

// The page's side lives in web/viewer.js, as the object Module.zelkPage.

// clang-format off
EM_JS(void, zelk_page_open_display, (), {
    Module.zelkPage.openDisplay();
});
EM_JS(void, zelk_page_show_pixels, (const void* rgba, int left, int top, int width, int height), {
    Module.zelkPage.showPixels(HEAPU8.buffer, rgba, left, top, width, height);
});
EM_JS(void, zelk_page_show_start_screen, (), {
    Module.zelkPage.showStartScreen();
});
EM_JS(void, zelk_page_write_start_screen, (const char* text, int length, int rgb), {
    Module.zelkPage.writeStartScreen(UTF8ToString(text, length), rgb);
});
EM_JS(void, zelk_page_print, (const char* text, int length), {
    Module.zelkPage.print(UTF8ToString(text, length));
});
EM_JS(void, zelk_page_show_screen_text, (const char* text, int length), {
    Module.zelkPage.showScreenText(UTF8ToString(text, length));
});
EM_JS(void, zelk_page_offer_keys, (int keys), {
    Module.zelkPage.offerKeys(keys);
});
EM_JS(int, zelk_page_open_member, (int stream, int member), {
    return Module.zelkPage.openMember(stream, member);
});
// The page's answer is the bytes, or a fault as a negative number. The bytes are copied only
// now, into the memory as it is after the wait: keys handed over meanwhile may have grown it.
EM_ASYNC_JS(int, zelk_page_read_member, (int stream, void* buffer, int capacity), {
    const bytes = await Module.zelkPage.readMember(stream, capacity);
    if (typeof bytes === 'number') return bytes;
    HEAPU8.set(bytes, buffer);
    return bytes.length;
});
EM_JS(void, zelk_page_close_member, (int stream), {
    Module.zelkPage.closeMember(stream);
});
EM_JS(double, zelk_page_now_ms, (), {
    return performance.now();
});
EM_ASYNC_JS(void, zelk_page_wait_for_event, (), {
    await Module.zelkPage.nextEvent();
});
// clang-format on

namespace zelk::page {
namespace {

// The page's numbers for a member's faults (web/viewer.js).
constexpr int kPageMemberDamaged = -1;
constexpr int kPageMemberOutOfMemory = -2;

MemberFault faultOf(int answer) {
    switch (answer) {
        case kPageMemberOutOfMemory:
            return MemberFault::kOutOfMemory;
        case kPageMemberDamaged:
            return MemberFault::kDamaged;
        default:
            // A fault the page has no number for is damage too.
            return answer < 0 ? MemberFault::kDamaged : MemberFault::kNone;
    }
}

}  // namespace

void openDisplay() {
    zelk_page_open_display();
}

void showPixels(const std::uint32_t* rgba, int left_px, int top_px, int width_px, int height_px) {
    zelk_page_show_pixels(rgba, left_px, top_px, width_px, height_px);
}

void showStartScreen() {
    zelk_page_show_start_screen();
}

void writeStartScreen(std::string_view utf8, std::uint32_t rgb) {
    zelk_page_write_start_screen(utf8.data(), static_cast<int>(utf8.size()), static_cast<int>(rgb));
}

void print(std::string_view utf8) {
    zelk_page_print(utf8.data(), static_cast<int>(utf8.size()));
}

void showScreenText(std::string_view utf8) {
    zelk_page_show_screen_text(utf8.data(), static_cast<int>(utf8.size()));
}

void offerKeys(int keys) {
    zelk_page_offer_keys(keys);
}

double nowMs() {
    return zelk_page_now_ms();
}

void sleepMs(double duration_ms) {
    // The page's timers count whole milliseconds; rounding up never wakes too early.
    emscripten_sleep(static_cast<unsigned>(std::ceil(duration_ms > 0.0 ? duration_ms : 0.0)));
}

void waitForEvent() {
    zelk_page_wait_for_event();
}

MemberFault openMember(int stream, int member) {
    return faultOf(zelk_page_open_member(stream, member));
}

MemberRead readMember(int stream, std::span<std::uint8_t> buffer) {
    const int answer =
        zelk_page_read_member(stream, buffer.data(), static_cast<int>(buffer.size()));
    if (answer < 0) return {0, faultOf(answer)};
    return {static_cast<std::size_t>(answer), MemberFault::kNone};
}

void closeMember(int stream) {
    zelk_page_close_member(stream);
}

}  // namespace zelk::page
