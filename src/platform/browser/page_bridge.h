#pragma once

#include <cstdint>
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

}  // namespace zelk::page
