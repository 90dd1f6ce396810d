#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// What the browser host asks of its page (web/viewer.js). Only page_bridge.cpp, built for the
// browser alone, talks to the page; the rest of the host is plain C++ and is tested on the
// build machine against a page of the test's own.
namespace zelk::page {

// Shows the canvas for the 640 by 480 screen in place of the start screen.
void openDisplay();
// Copies a rectangle of the screen, 640 by 480 pixels of red, green, blue and opaque alpha,
// one byte each, onto the canvas.
void showPixels(const std::uint32_t* rgba, int left_px, int top_px, int width_px, int height_px);
// Puts the start screen back in place of the canvas.
void showStartScreen();
// Writes UTF-8 text on the start screen in a colour given as 0xRRGGBB.
void writeStartScreen(std::string_view utf8, std::uint32_t rgb);
// The screen's text for assistive technology: its 30 rows in UTF-8, each ended by "\n".
void showScreenText(std::string_view utf8);
// Shows the buttons a touch screen offers for the keys of the screen that waits: the bits of
// offered_key (src/platform/browser/screen_tracker.h); 0 hides them.
void offerKeys(int keys);
// Hands a page of printed text (UTF-8, lines ending in "\n", pages in "\f") to the browser's
// print dialog.
void print(std::string_view utf8);

// Milliseconds on the page's monotonic clock.
double nowMs();
// Returns to the page's event loop until the time has passed.
void sleepMs(double duration_ms);
// Returns to the page's event loop until it hands over a key or an end request: the page
// resolves the wait from its event handler, so nothing runs meanwhile.
void waitForEvent();

// What stopped the reading of an archive member the page holds.
enum class MemberFault {
    kNone,
    kDamaged,      // its data does not inflate, runs past or short of its size, fails its sum
    kOutOfMemory,  // the page ran out of memory reading or inflating it
};
struct MemberRead {
    std::size_t bytes = 0;  // 0 at the end of the member
    MemberFault fault = MemberFault::kNone;
};
// Starts reading the member the page numbered so (zelk_add_member) as stream, a number no other
// open member has; nothing is read or inflated yet.
MemberFault openMember(int stream, int member);
// Returns to the page's event loop until it has the member's next bytes: as many as the buffer
// holds, fewer only at the end of the member.
MemberRead readMember(int stream, std::span<std::uint8_t> buffer);
// Stops reading the stream; the page lets go of what it holds for it.
void closeMember(int stream);

}  // namespace zelk::page
