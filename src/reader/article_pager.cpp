#include "reader/article_pager.h"

#include <cstddef>
#include <utility>

#include "core/display/colour.h"
#include "core/errors/location.h"
#include "core/files/magazine_files.h"
#include "core/input/key_press.h"
#include "core/text/whole_number.h"

namespace zelk {

namespace {

constexpr int kTopRow = 1;
constexpr int kFirstColumn = 1;

// How far a line written at column 1 moves the cursor down, its line end included: one row per
// 80 characters, plus the row it ends on. A line of an exact multiple of 80 ends at column 1 of
// a fresh row, which its line end then leaves blank.
constexpr int rowsAdvanced(std::size_t length) {
    return static_cast<int>(length / grid::kColumns) + 1;
}

// Whether a line written at column 1 of the row, followed by its line end, leaves the screen
// unscrolled. The cursor may come to rest on the bottom row, but a line end there scrolls.
constexpr bool fitsFrom(int row, std::size_t length) {
    return row + rowsAdvanced(length) <= grid::kRows;
}

// The part of a line too long for an empty screen that one page shows: as many whole rows as
// fit, so that the next page goes on with the row that would have come next.
constexpr std::size_t kScreenfulCharacters =
    static_cast<std::size_t>(grid::kRows - kTopRow - 1) * grid::kColumns;
static_assert(fitsFrom(kTopRow, kScreenfulCharacters));
static_assert(!fitsFrom(kTopRow, kScreenfulCharacters + grid::kColumns));

bool isPrintKey(int code) {
    return code == key::kCapitalP || code == key::kSmallP;
}

}  // namespace

void ArticlePager::run(ViewerState& state) {
    TextFile article(files_);
    article.open(articleName(state));
    while (showPage(state, article) == PageEnd::kFull) waitForEnter(state);
    waitForEnter(state);
    article.close();
}

std::string ArticlePager::articleName(const ViewerState& state) const {
    const int index = roundToWhole(state.selection, location::kPagerSelection);
    const std::string& entry = catalogueEntry(state, index, location::kPagerEntry);
    return state.magazine_directory + entry.substr(0, kArticleNameCharacters);
}

// The end of the file is tested before every read and never after the last line of a page, so
// a file that ends with a full page is followed by an empty last page.
ArticlePager::PageEnd ArticlePager::showPage(ViewerState& state, TextFile& article) {
    state.line_count = 0.0f;
    console_.clear();
    console_.setColour(colour::kBrightWhite);
    console_.moveTo(kTopRow, kFirstColumn);
    int row = kTopRow;  // where the next line starts
    for (int m = 1; m <= kPageLines; ++m) {
        if (!line_held_) {
            if (article.atEnd()) return PageEnd::kLast;
            held_line_ = article.readLine();
            line_held_ = true;
        }
        std::string& shown = pageLine(state, m, location::kPagerPageLine);
        if (fitsFrom(row, held_line_.size())) {
            shown = std::move(held_line_);
            held_line_.clear();
            line_held_ = false;
        } else if (row == kTopRow) {
            // Too long even for an empty screen: a screenful here, the rest on the next page.
            shown = held_line_.substr(0, kScreenfulCharacters);
            held_line_.erase(0, kScreenfulCharacters);
        } else {
            // It would push the page's first rows off the screen unseen: it opens the next page.
            return PageEnd::kFull;
        }
        state.line_count += 1.0f;
        console_.write(shown);
        console_.endLine();
        row += rowsAdvanced(shown.size());
    }
    return PageEnd::kFull;
}

void ArticlePager::waitForEnter(ViewerState& state) {
    for (;;) {
        const int code = console_.waitForKey().firstCode();
        if (code == key::kEnter) return;
        if (isPrintKey(code)) printPage(state);
    }
}

void ArticlePager::printPage(ViewerState& state) {
    const int lines = roundToWhole(state.line_count, location::kPagerLineCount);
    // An empty page sends nothing, so it must not become an empty job either.
    if (lines == 0) return;
    for (int m = 1; m <= lines; ++m) {
        printer_.printLine(pageLine(state, m, location::kPagerPrintedLine));
    }
    printer_.finishPage();
}

}  // namespace zelk
