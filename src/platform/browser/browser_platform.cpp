/*
 * Serves the viewer's screen, keyboard and clock through calls to the page. keyDown queues key
 * presses and the waiting methods take them out, giving control to the page between looks at the
 * queue. screens_ is told of waits, titles and the display's end, and answers which keys to offer.
 * requestEnd only sets a flag, which the next wait or poll turns into an EndRequest; startRun
 * clears it along with old keys, so it belongs before a new run.
 */
#include "platform/browser/browser_platform.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/display/colour.h"
#include "core/errors/fatal_error.h"
#include "platform/browser/page_bridge.h"
#include "platform/browser/page_text.h"

namespace zelk {
namespace {

constexpr double kNanosecondsPerMs = 1e6;
constexpr double kShortestSleepMs = 1.0;
constexpr std::uint8_t kOpaque = 0xFF;

// The canvas takes red, green, blue and alpha in this order in memory.
std::uint32_t canvasPixel(Rgb rgb) {
    // Laying out bytes and copying them gives the same memory order on little-endian and
    // big-endian machines, which shifting into an integer would not.
    const std::array<std::uint8_t, sizeof(std::uint32_t)> bytes = {rgb.red, rgb.green, rgb.blue,
                                                                   kOpaque};
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, bytes.data(), sizeof pixel);
    return pixel;
}

// Made on first use: a platform may be made while the program's statics are.
const std::array<std::uint32_t, colour::kCount>& canvasPalette() {
    static const std::array<std::uint32_t, colour::kCount> palette = [] {
        std::array<std::uint32_t, colour::kCount> pixels{};
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = canvasPixel(kVgaPalette[i]);
        return pixels;
    }();
    return palette;
}

std::chrono::nanoseconds pageNow() {
    // The page counts in milliseconds with fractions: 1.5 becomes 1,500,000 ns.
    return std::chrono::nanoseconds(std::llround(page::nowMs() * kNanosecondsPerMs));
}

}  // namespace

// The pixels start as opaque black, since zeros would have an alpha of 0.
BrowserPlatform::BrowserPlatform()
    : rgba_(static_cast<std::size_t>(Framebuffer::kWidthPx) * Framebuffer::kHeightPx,
            canvasPixel(rgbOf(colour::kBlack))),
      clock_(pageNow) {}

int BrowserPlatform::keyDown(const DomKeyDown& key_down) {
    int produced = 0;
    for (const KeyPress key : keyPressesForDomKeyDown(key_down)) {
        ++produced;
        keys_.put(key);
    }
    return produced;
}

void BrowserPlatform::startRun() {
    keys_.clear();
    end_requested_ = false;
    screens_.startRun();
}

bool BrowserPlatform::openDisplay() {
    page::openDisplay();
    display_open_ = true;
    // With the old text forgotten, the first frame sends its text, unless empty, even if it equals
    // the last one sent.
    screen_text_.clear();
    offerKeys();
    return true;
}

void BrowserPlatform::showFrame(const Framebuffer& frame, const FrameRegion& changed) {
    if (changed.empty()) return;
    const auto& palette = canvasPalette();
    // The bottom and right edges are exclusive. Pixels outside the region keep their values from
    // earlier frames, so the region must cover everything that changed.
    for (int y = changed.top_px; y < changed.bottom_px; ++y) {
        const auto source = frame.row(y);
        const auto row_start = static_cast<std::size_t>(y) * Framebuffer::kWidthPx;
        for (int x = changed.left_px; x < changed.right_px; ++x) {
            const auto at = static_cast<std::size_t>(x);
            rgba_[row_start + at] = palette[source[at] & colour::kMask];
        }
    }
    page::showPixels(rgba_.data(), changed.left_px, changed.top_px, changed.widthPx(),
                     changed.heightPx());
    cell_reader_.render(frame, changed, cells_);
    std::string text = screenText(cells_);
    if (text != screen_text_) {
        page::showScreenText(text);
        screen_text_ = std::move(text);
    }
}

void BrowserPlatform::restoreStartState() {
    // A second call, or one before openDisplay, does nothing.
    if (!display_open_) return;
    display_open_ = false;
    screens_.ended();
    offerKeys();
    page::showStartScreen();
}

void BrowserPlatform::writeStartScreen(std::string_view text, ColourIndex colour) {
    page::writeStartScreen(startScreenText(text), rgbOf(colour).packed());
}

KeyPress BrowserPlatform::takeKey() {
    throwIfEndRequested();
    return keys_.take();
}

KeyPress BrowserPlatform::waitForKey() {
    // The tracker must hear of the wait first, because nextKey asks it at once which keys to
    // offer.
    screens_.keyWaited();
    return nextKey();
}

LineInput BrowserPlatform::waitForLineInput() {
    screens_.lineWaited();
    return {nextKey(), std::nullopt};
}

KeyPress BrowserPlatform::nextKey() {
    offerKeys();
    // Checked ahead of the queue, so a requested end wins over keys still waiting.
    throwIfEndRequested();
    // An event need not bring a key, so the queue is looked at again after each one. The end is
    // checked each time too, or a request without a key would leave this loop waiting.
    while (keys_.empty()) {
        page::waitForEvent();
        throwIfEndRequested();
    }
    return keys_.take();
}

void BrowserPlatform::offerKeys() {
    const int keys = screens_.offeredKeys();
    // The page hears only of changes from the value last sent, which starts as 0.
    if (keys == offered_keys_) return;
    offered_keys_ = keys;
    page::offerKeys(keys);
}

std::uint64_t BrowserPlatform::clockTicks() {
    return clock_.ticks();
}

void BrowserPlatform::waitForTickAfter(std::uint64_t tick) {
    throwIfEndRequested();
    // Returns at once when the clock has already left this tick. Otherwise it sleeps until the
    // next begins: 2,500,000 ns left makes a sleep of 2.5 ms.
    while (clockTicks() == tick) {
        // The clock's rounding may leave it a hair short of the tick it slept until: the next
        // sleep then is a short one, never none, which would keep the page from running.
        const double remaining_ms =
            static_cast<double>(clock_.untilStartOf(tick + 1).count()) / kNanosecondsPerMs;
        page::sleepMs(remaining_ms > 0.0 ? remaining_ms : kShortestSleepMs);
        throwIfEndRequested();
    }
}

void BrowserPlatform::throwIfEndRequested() const {
    if (end_requested_) throw EndRequest();
}

}  // namespace zelk
