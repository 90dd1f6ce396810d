/*
 * Draws text and pixel blocks into a framebuffer held in memory and passes keys from the platform
 * to the viewer. Drawing only widens a changed region; the platform gets the frame when the code
 * waits for a key or line input, or delays, so several writes appear together. The cursor counts
 * rows and columns from 1, and a flag beside it holds back the scroll that a full bottom row calls
 * for. Outside graphics mode, text and line ends go to the platform's start screen instead.
 */
#include "core/console/console.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/display/colour.h"
#include "core/display/font.h"
#include "core/errors/error_number.h"
#include "core/errors/fatal_error.h"
#include "core/errors/location.h"

namespace zelk {

namespace {

constexpr double kLongestDelaySeconds = 86400.0;

bool onScreen(int x_px, int y_px) {
    return x_px >= 0 && x_px < Framebuffer::kWidthPx && y_px >= 0 && y_px < Framebuffer::kHeightPx;
}

// A key with the character code that marks an enhanced keyboard's cursor block is handed on as
// an extended key, as a PC does with every key of that code. On this host such a code comes
// only as a typed character, from the input method rather than a key, so it has no scan code.
KeyPress asPolled(const KeyPress& key) {
    if (key.length() == 1 && key.firstCode() == key::kEnhancedKeyMarker)
        return KeyPress::extended(scan::kNoKey);
    return key;
}

}  // namespace

void Console::recordStartState() {
    platform_.recordStartState();
}

// The mode changes only once the display has opened, so a failure leaves the cursor and frame as
// they were. Marking the whole frame makes the first wait show it even if nothing has been
// written.
void Console::open() {
    if (!platform_.openDisplay())
        throw FatalError(error::kIllegalFunctionCall, location::kConsoleOpen);
    mode_ = Mode::kGraphics;
    frame_.fill(colour::kBlack);
    row_ = 1;
    column_ = 1;
    wrap_pending_ = false;
    colour_ = colour::kBrightWhite;
    changed_ = FrameRegion::whole();
}

void Console::restoreStartState() {
    platform_.restoreStartState();
    mode_ = Mode::kRestored;
    row_ = 1;
    column_ = 1;
    wrap_pending_ = false;
}

void Console::clear() {
    frame_.fill(colour::kBlack);
    row_ = 1;
    column_ = 1;
    wrap_pending_ = false;
    markChanged(FrameRegion::whole());
}

void Console::setColour(int value) {
    colour_ = value & colour::kMask;
}

// A bad position throws before the cursor moves. A valid one also cancels a pending scroll, so a
// full bottom row stays in place.
void Console::moveTo(int row, int column) {
    if (row < 1 || row > grid::kRows || column < 1 || column > grid::kColumns) {
        throw FatalError(error::kIllegalFunctionCall, location::kConsoleMoveTo);
    }
    row_ = row;
    column_ = column;
    wrap_pending_ = false;
}

void Console::write(std::string_view text) {
    if (text.empty()) return;
    if (mode_ != Mode::kGraphics) {
        platform_.writeStartScreen(text, colour_);
        return;
    }
    // A short text that would not fit the rest of the row starts on the next one.
    const bool fits_one_row = text.size() <= static_cast<std::size_t>(grid::kColumns);
    // The last column needed is column_ + size - 1: five characters starting three columns before
    // the last would end one past it, so they move down whole. Longer texts than a row start where
    // the cursor is and wrap.
    if (!wrap_pending_ && fits_one_row &&
        column_ + static_cast<int>(text.size()) - 1 > grid::kColumns) {
        endLine();
    }
    if (wrap_pending_) {
        scroll();
        wrap_pending_ = false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        drawGlyph(static_cast<unsigned char>(text[i]));
        ++column_;
        if (column_ <= grid::kColumns) continue;
        column_ = 1;
        if (row_ < grid::kRows) {
            ++row_;
        } else if (i + 1 < text.size()) {
            scroll();
        } else {
            // The scroll waits for the next write or line end, so a full bottom row can stand.
            wrap_pending_ = true;
        }
    }
}

// With a scroll pending this scrolls twice, once for the full row and once for the line end, which
// leaves an empty row between that text and the cursor.
void Console::endLine() {
    if (mode_ != Mode::kGraphics) {
        platform_.writeStartScreen("\n", colour_);
        return;
    }
    if (wrap_pending_) {
        scroll();
        wrap_pending_ = false;
    }
    column_ = 1;
    if (row_ < grid::kRows) {
        ++row_;
    } else {
        scroll();
    }
}

// Subtracting from the highest colour is its own inverse, so a second call on the same cell brings
// the old pixels back. The cursor stays where it is.
void Console::invertCell() {
    const int cell_row = wrap_pending_ ? grid::kRows : row_;
    const int cell_column = wrap_pending_ ? 1 : column_;
    const int x0 = (cell_column - 1) * grid::kCellWidthPx;
    const int y0 = (cell_row - 1) * grid::kCellHeightPx;
    for (int y = y0; y < y0 + grid::kCellHeightPx; ++y) {
        auto pixels = frame_.row(y);
        for (int x = x0; x < x0 + grid::kCellWidthPx; ++x) {
            pixels[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(
                colour::kBrightWhite - pixels[static_cast<std::size_t>(x)]);
        }
    }
    markCellChanged(cell_row, cell_column);
}

// Moves the cursor without erasing anything. A pending scroll is dropped, which leads back to the
// last column of the bottom row; at the top left corner nothing happens.
void Console::stepBack() {
    if (wrap_pending_) {
        wrap_pending_ = false;
        row_ = grid::kRows;
        column_ = grid::kColumns;
    } else if (column_ > 1) {
        --column_;
    } else if (row_ > 1) {
        --row_;
        column_ = grid::kColumns;
    }
}

// The corners may come in either order and both belong to the block: x from 10 to 3 gives left 3
// and width 8. The size is checked before any pixel is copied.
ScreenBlock Console::captureBlock(int x1_px, int y1_px, int x2_px, int y2_px,
                                  std::size_t capacity_bytes) const {
    if (!onScreen(x1_px, y1_px) || !onScreen(x2_px, y2_px)) {
        throw FatalError(error::kIllegalFunctionCall, location::kConsoleCaptureCorner);
    }
    const int left = std::min(x1_px, x2_px);
    const int top = std::min(y1_px, y2_px);
    const int width_px = std::abs(x2_px - x1_px) + 1;
    const int height_px = std::abs(y2_px - y1_px) + 1;
    if (ScreenBlock::storedSizeBytes(width_px, height_px) > capacity_bytes) {
        throw FatalError(error::kIllegalFunctionCall, location::kConsoleCaptureCapacity);
    }
    std::vector<std::uint8_t> colours;
    colours.reserve(static_cast<std::size_t>(width_px) * static_cast<std::size_t>(height_px));
    for (int y = top; y < top + height_px; ++y) {
        const auto pixels = frame_.row(y);
        colours.insert(colours.end(), pixels.begin() + left, pixels.begin() + left + width_px);
    }
    return ScreenBlock(width_px, height_px, std::move(colours));
}

// The whole block must lie on the screen, or nothing is drawn. Drawing it again at the same place
// restores what was there.
void Console::xorBlock(int x_px, int y_px, const ScreenBlock& block) {
    if (!onScreen(x_px, y_px) ||
        !onScreen(x_px + block.widthPx() - 1, y_px + block.heightPx() - 1)) {
        throw FatalError(error::kIllegalFunctionCall, location::kConsoleXorBlock);
    }
    for (int j = 0; j < block.heightPx(); ++j) {
        auto pixels = frame_.row(y_px + j);
        for (int i = 0; i < block.widthPx(); ++i) {
            pixels[static_cast<std::size_t>(x_px + i)] ^= block.at(i, j);
        }
    }
    markChanged({x_px, y_px, x_px + block.widthPx(), y_px + block.heightPx()});
}

void Console::delay(double seconds) {
    // Written as a negated range so that NaN fails too, before the conversion to a whole number of
    // ticks.
    if (!(seconds >= 0.0 && seconds <= kLongestDelaySeconds)) {
        throw FatalError(error::kIllegalFunctionCall, location::kConsoleDelay);
    }
    const auto ticks = static_cast<long>(std::nearbyint(seconds * kTicksPerSecond));
    showIfChanged();
    for (long i = 0; i < ticks; ++i) {
        // The clock is read afresh on each pass, so ticks are counted from the last wake and a
        // late one is not made up for.
        platform_.waitForTickAfter(platform_.clockTicks());
    }
}

// Unlike the waiting calls this does not show the frame, so a loop that only polls leaves new
// drawing unseen.
KeyPress Console::pollKey() {
    return asPolled(platform_.takeKey());
}

KeyPress Console::waitForKey() {
    showIfChanged();
    return asPolled(platform_.waitForKey());
}

LineInput Console::waitForLineInput() {
    showIfChanged();
    LineInput input = platform_.waitForLineInput();
    if (!input.dropped_path) input.key = asPolled(input.key);
    return input;
}

void Console::waitForEnter() {
    while (waitForKey().firstCode() != key::kEnter) {
    }
}

void Console::drawGlyph(unsigned char code) {
    frame_.drawGlyph(row_ - 1, column_ - 1, code, static_cast<std::uint8_t>(colour_));
    markCellChanged(row_, column_);
}

void Console::scroll() {
    auto pixels = frame_.pixels();
    const std::size_t row_bytes =
        static_cast<std::size_t>(Framebuffer::kWidthPx) * grid::kCellHeightPx;
    // The two ranges overlap, hence memmove. Counting pixels as bytes works because each pixel
    // takes one byte.
    std::memmove(pixels.data(), pixels.data() + row_bytes, pixels.size() - row_bytes);
    std::memset(pixels.data() + pixels.size() - row_bytes, colour::kBlack, row_bytes);
    row_ = grid::kRows;
    column_ = 1;
    markChanged(FrameRegion::whole());
}

void Console::markCellChanged(int row, int column) {
    const int left_px = (column - 1) * grid::kCellWidthPx;
    const int top_px = (row - 1) * grid::kCellHeightPx;
    markChanged({left_px, top_px, left_px + grid::kCellWidthPx, top_px + grid::kCellHeightPx});
}

// Outside graphics mode the region is kept, not cleared.
void Console::showIfChanged() {
    if (changed_.empty() || mode_ != Mode::kGraphics) return;
    platform_.showFrame(frame_, changed_);
    changed_ = FrameRegion{};
}

}  // namespace zelk
