#pragma once

#include <cstddef>
#include <string_view>

#include "core/display/colour.h"
#include "core/display/font.h"
#include "core/display/frame_region.h"
#include "core/display/framebuffer.h"
#include "core/display/screen_block.h"
#include "core/input/key_press.h"
#include "core/input/line_input.h"
#include "core/ports/platform.h"

namespace zelk {

// The screen geometry every screen lays its texts out on.
namespace grid {
inline constexpr int kRows = 30;
inline constexpr int kColumns = 80;
// A cell is one glyph of the font.
inline constexpr int kCellWidthPx = kGlyphWidthPx;
inline constexpr int kCellHeightPx = kGlyphHeightPx;
}  // namespace grid

// Ticks of the PC timer: 1193182 / 65536 a second.
inline constexpr double kTicksPerSecond = 18.20648193359375;

// The only way the screens reach display, keyboard and clock. It draws into an in-memory
// framebuffer and hands finished frames to the platform, which only shows them.
class Console {
  public:
    explicit Console(Platform& platform) : platform_(platform) {}
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void recordStartState();
    void open();
    void restoreStartState();

    void clear();
    void setColour(int value);
    void moveTo(int row, int column);
    void write(std::string_view text);
    void endLine();
    void invertCell();
    void stepBack();

    ScreenBlock captureBlock(int x1_px, int y1_px, int x2_px, int y2_px,
                             std::size_t capacity_bytes) const;
    void xorBlock(int x_px, int y_px, const ScreenBlock& block);

    void delay(double seconds);
    // The next key typed ahead, or an empty KeyPress; never waits.
    KeyPress pollKey();
    // Shows what was drawn and waits for the next key: a poll repeated until a key comes,
    // without keeping a processor busy meanwhile.
    KeyPress waitForKey();
    // As waitForKey, at a line that takes a folder: a folder dropped on the display ends the
    // wait too, and a paste types its text (Platform::waitForLineInput).
    LineInput waitForLineInput();
    // Waits for a key whose first code is Enter's; every other key is taken and dropped.
    void waitForEnter();

    // For tests and pictures: the screen as drawn so far, and where the next cell goes.
    const Framebuffer& framebuffer() const { return frame_; }
    int row() const { return row_; }
    int column() const { return column_; }
    bool wrapPending() const { return wrap_pending_; }
    ColourIndex currentColour() const { return colour_; }

  private:
    enum class Mode { kStart, kGraphics, kRestored };

    void drawGlyph(unsigned char code);
    void scroll();
    void markChanged(const FrameRegion& region) { changed_ = changed_.unitedWith(region); }
    void markCellChanged(int row, int column);
    void showIfChanged();

    Platform& platform_;
    Framebuffer frame_;
    Mode mode_ = Mode::kStart;
    int row_ = 1;
    int column_ = 1;
    bool wrap_pending_ = false;
    ColourIndex colour_ = colour::kBrightWhite;
    FrameRegion changed_;
};

}  // namespace zelk
