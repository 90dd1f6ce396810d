#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/display/cell_renderer.h"
#include "core/input/key_buffer.h"
#include "core/ports/platform.h"
#include "core/ports/tick_clock.h"
#include "platform/browser/dom_key_down.h"
#include "platform/browser/screen_tracker.h"

namespace zelk {

// The page as the viewer's host (docs/web.md). Every wait returns to the page's event loop, which
// hands over keys as they come, so the page never stalls while a screen waits. The page ends a
// run by requestEnd (the reader loaded another magazine): the next wait or poll throws
// EndRequest, which the viewer takes as its normal end.
class BrowserPlatform : public Platform {
  public:
    BrowserPlatform();

    // From the page's key handler, also while the viewer waits.
    // The key presses the event stands for, queued; how many it stood for (none for a character
    // code page 437 lacks).
    int keyDown(const DomKeyDown& key_down);
    void requestEnd() { end_requested_ = true; }
    // Ready for a new run: no keys left from the last one, no end requested.
    void startRun();

    void recordStartState() override {}
    bool openDisplay() override;
    void showFrame(const Framebuffer& frame, const FrameRegion& changed) override;
    void restoreStartState() override;
    void writeStartScreen(std::string_view text, ColourIndex colour) override;
    void showTitle(std::string_view utf8_title) override { screens_.titleShown(utf8_title); }

    KeyPress takeKey() override;
    KeyPress waitForKey() override;
    // A line is typed key by key here: nothing is dropped or pasted on the display itself.
    LineInput waitForLineInput() override;

    std::uint64_t clockTicks() override;
    void waitForTickAfter(std::uint64_t tick) override;
    // The page prints in its own dialog, which never keeps the viewer waiting; an end asked for
    // is still honoured.
    void serveWhileWaiting() override { throwIfEndRequested(); }

  private:
    KeyPress nextKey();
    void offerKeys();
    void throwIfEndRequested() const;

    KeyBuffer keys_;
    bool end_requested_ = false;
    bool display_open_ = false;
    // The screen as the canvas takes it; only the changed region is converted.
    std::vector<std::uint32_t> rgba_;
    // The screen read back as cells, as the terminal reads it, for its text; and that text as
    // the page has it, sent again only when it changes: assistive technology reads out each
    // change.
    CellRenderer cell_reader_;
    CellGrid cells_{};
    std::string screen_text_;
    ScreenTracker screens_;
    int offered_keys_ = 0;
    TickClock clock_;
};

}  // namespace zelk
