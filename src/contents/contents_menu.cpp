#include "contents/contents_menu.h"

#include <algorithm>
#include <cmath>

#include "core/display/colour.h"
#include "core/errors/location.h"
#include "core/input/key_press.h"

namespace zelk {

namespace {

constexpr std::string_view kQuitLine = "[Q] - QUIT ZELK VIEWER";
// Polls that drop keys typed ahead while the catalogue loaded or an article was shown.
constexpr int kFlushPolls = 100;
// The list stops above the quit line, and the quit line above the bottom row, whose line end
// would scroll the whole screen.
constexpr int kLastListRow = grid::kRows - 2;
constexpr int kFirstRow = 1;
constexpr int kFirstColumn = 1;
constexpr int kFirstEntry = 1;

// A row or index from the state as the nearest whole number between the bounds.
int wholeWithin(float value, int lowest, int highest) {
    if (std::isnan(value)) return lowest;
    const float nearest = std::nearbyint(value);
    if (nearest <= static_cast<float>(lowest)) return lowest;
    if (nearest >= static_cast<float>(highest)) return highest;
    return static_cast<int>(nearest);
}

}  // namespace

// The largest whole number not above the count, within the entries the catalogue can hold.
int ContentsMenu::entriesRead(float count) {
    if (!(count >= static_cast<float>(kFirstEntry))) return 0;  // NaN too
    if (count >= static_cast<float>(kLastEntryIndex)) return kLastEntryIndex;
    return static_cast<int>(std::floor(count));
}

MenuChoice ContentsMenu::run(ViewerState& state) {
    place(state);
    flushKeys();
    drawScreen(state);
    for (;;) {
        const KeyPress key = console_.waitForKey();
        if (key.length() > 1) {
            if (key.lastCode() == scan::kDown) down(state);
            if (key.lastCode() == scan::kUp) up(state);
        }
        // An extended key's first code is 0, so Page Down (scan code 81) is no Q. An empty
        // catalogue has no article to open.
        const int code = key.firstCode();
        if (code == key::kEnter && entries_ > 0) return MenuChoice::OpenArticle;
        if (code == key::kCapitalQ || code == key::kSmallQ) return MenuChoice::Quit;
    }
}

void ContentsMenu::place(ViewerState& state) {
    entries_ = entriesRead(state.entry_count);
    list_rows_ = std::min(entries_, kLastListRow);
    if (entries_ == 0) return;
    selection_ = wholeWithin(state.selection, kFirstEntry, entries_);
    row_ = wholeWithin(state.menu_row, kFirstRow, list_rows_);
    // The first entry shown must lie between the first entry and the last full screen.
    const int first_shown =
        std::clamp(selection_ - row_ + 1, kFirstEntry, entries_ - list_rows_ + 1);
    row_ = selection_ - first_shown + 1;
    state.selection = static_cast<float>(selection_);
    state.menu_row = static_cast<float>(row_);
}

void ContentsMenu::flushKeys() {
    for (int poll = 0; poll < kFlushPolls; ++poll) console_.pollKey();
}

void ContentsMenu::drawScreen(const ViewerState& state) {
    console_.setColour(kEntryColour);
    console_.clear();
    const int first_shown = selection_ - row_ + 1;
    for (int row = kFirstRow; row <= list_rows_; ++row) {
        writeRow(catalogueEntry(state, first_shown + row - 1, location::kContentsMenuEntry));
    }
    if (entries_ > 0) drawEntry(state, row_, selection_, kHighlightColour);
    console_.moveTo(list_rows_ + 1, kFirstColumn);
    console_.setColour(kEntryColour);
    writeRow(kQuitLine);
}

void ContentsMenu::drawEntry(const ViewerState& state, int row, int index, int ink) {
    console_.moveTo(row, kFirstColumn);
    console_.setColour(ink);
    writeRow(catalogueEntry(state, index, location::kContentsMenuHighlight));
}

// One text on the row under the cursor, cut at the last column. A full row has already taken
// the cursor to the start of the next one, which a line end would skip; no row the menu writes
// is the bottom one, so that move never scrolls.
void ContentsMenu::writeRow(std::string_view text) {
    const std::string_view shown = text.substr(0, grid::kColumns);
    console_.write(shown);
    if (shown.size() < static_cast<std::size_t>(grid::kColumns)) console_.endLine();
}

void ContentsMenu::down(ViewerState& state) {
    if (entries_ == 0) return;
    if (selection_ < entries_) {
        moveHighlight(state, selection_ + 1, std::min(row_ + 1, list_rows_));
    } else {
        moveHighlight(state, kFirstEntry, kFirstRow);
    }
}

void ContentsMenu::up(ViewerState& state) {
    if (entries_ == 0) return;
    if (selection_ > kFirstEntry) {
        moveHighlight(state, selection_ - 1, std::max(row_ - 1, kFirstRow));
    } else {
        moveHighlight(state, entries_, list_rows_);
    }
}

// Within the same view the old highlight is written again in yellow and the new one in white;
// when the view has to move, the whole screen is drawn again around the new highlight.
void ContentsMenu::moveHighlight(ViewerState& state, int selection, int row) {
    const bool same_view = selection - row == selection_ - row_;
    if (same_view) drawEntry(state, row_, selection_, kEntryColour);
    selection_ = selection;
    row_ = row;
    state.selection = static_cast<float>(selection_);
    state.menu_row = static_cast<float>(row_);
    if (same_view) {
        drawEntry(state, row_, selection_, kHighlightColour);
    } else {
        drawScreen(state);
    }
}

}  // namespace zelk
