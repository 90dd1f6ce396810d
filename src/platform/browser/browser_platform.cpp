#include "platform/browser/browser_platform.h"

#include <array>
#include <chrono>
#include <cmath>
#include <utility>

#include "core/display/colour.h"
#include "core/errors/fatal_error.h"
#include "core/ports/tick_clock.h"
#include "platform/browser/page_bridge.h"
#include "platform/browser/page_text.h"

namespace zelk {
namespace {

// Keys beyond this many unread ones are dropped, as a full PC keyboard buffer does.
constexpr std::size_t kKeyQueueCapacity = 256;
constexpr double kNanosecondsPerMs = 1e6;
constexpr double kShortestSleepMs = 1.0;
constexpr std::uint32_t kOpaque = 0xFF000000;

// The canvas takes red, green, blue and alpha in this order in memory: on the little-endian
// WebAssembly machine that is 0xAABBGGRR.
constexpr std::array<std::uint32_t, colour::kCount> canvasPalette() {
    std::array<std::uint32_t, colour::kCount> palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const std::uint32_t rgb = kVgaPaletteRgb[i];
        palette[i] = kOpaque | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    }
    return palette;
}

constexpr auto kCanvasPalette = canvasPalette();
static_assert(kCanvasPalette[colour::kYellow] == 0xFF55FFFF);

}  // namespace

BrowserPlatform::BrowserPlatform()
    : rgba_(static_cast<std::size_t>(Framebuffer::kWidthPx) * Framebuffer::kHeightPx, kOpaque),
      clock_start_ms_(page::nowMs()) {}

int BrowserPlatform::keyDown(const DomKeyDown& key_down) {
    int produced = 0;
    for (const KeyPress key : keyPressesForDomKeyDown(key_down)) {
        ++produced;
        if (keys_.size() < kKeyQueueCapacity) keys_.push_back(key);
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
    screen_text_.clear();
    offerKeys();
    return true;
}

void BrowserPlatform::showFrame(const Framebuffer& frame, const FrameRegion& changed) {
    if (changed.empty()) return;
    for (int y = changed.top_px; y < changed.bottom_px; ++y) {
        const auto source = frame.row(y);
        const auto row_start = static_cast<std::size_t>(y) * Framebuffer::kWidthPx;
        for (int x = changed.left_px; x < changed.right_px; ++x) {
            const auto at = static_cast<std::size_t>(x);
            rgba_[row_start + at] = kCanvasPalette[source[at] & (colour::kCount - 1)];
        }
    }
    page::showPixels(rgba_.data(), changed.left_px, changed.top_px, changed.widthPx(),
                     changed.heightPx());
    std::string text = screenText(frame);
    if (text != screen_text_) {
        page::showScreenText(text);
        screen_text_ = std::move(text);
    }
}

void BrowserPlatform::restoreStartState() {
    if (!display_open_) return;
    display_open_ = false;
    screens_.ended();
    offerKeys();
    page::showStartScreen();
}

void BrowserPlatform::writeStartScreen(std::string_view text, int colour) {
    const auto index = static_cast<std::size_t>(colour & (colour::kCount - 1));
    page::writeStartScreen(startScreenText(text), kVgaPaletteRgb[index]);
}

KeyPress BrowserPlatform::takeKey() {
    throwIfEndRequested();
    if (keys_.empty()) return KeyPress{};
    const KeyPress key = keys_.front();
    keys_.pop_front();
    return key;
}

KeyPress BrowserPlatform::waitForKey() {
    screens_.keyWaited();
    return nextKey();
}

LineInput BrowserPlatform::waitForLineInput() {
    screens_.lineWaited();
    return {nextKey(), std::nullopt};
}

KeyPress BrowserPlatform::nextKey() {
    offerKeys();
    for (;;) {
        const KeyPress key = takeKey();
        if (!key.empty()) return key;
        page::waitForEvent();
    }
}

void BrowserPlatform::offerKeys() {
    const int keys = screens_.offeredKeys();
    if (keys == offered_keys_) return;
    offered_keys_ = keys;
    page::offerKeys(keys);
}

std::uint64_t BrowserPlatform::clockTicks() {
    const auto elapsed_ns = std::llround(elapsedMs() * kNanosecondsPerMs);
    return tick_clock::ticksIn(std::chrono::nanoseconds(elapsed_ns));
}

void BrowserPlatform::waitForTickAfter(std::uint64_t tick) {
    throwIfEndRequested();
    const double next_tick_ms =
        static_cast<double>(tick_clock::startOfTick(tick + 1).count()) / kNanosecondsPerMs;
    while (clockTicks() == tick) {
        // The clock's rounding may leave it a hair short of the tick it slept until: the next
        // sleep then is a short one, never none, which would keep the page from running.
        const double remaining_ms = next_tick_ms - elapsedMs();
        page::sleepMs(remaining_ms > 0.0 ? remaining_ms : kShortestSleepMs);
        throwIfEndRequested();
    }
}

double BrowserPlatform::elapsedMs() const {
    return page::nowMs() - clock_start_ms_;
}

void BrowserPlatform::throwIfEndRequested() const {
    if (end_requested_) throw EndRequest();
}

}  // namespace zelk
