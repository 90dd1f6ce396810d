/*
 * Sweeps the rows once from top to bottom, turning marked chunks into rectangles. Each row is
 * first cut into runs; each run then either extends a rectangle left open by the row above or
 * opens one, and rectangles no run extended are finished. The working lists are members reused by
 * every call, so the returned reference holds its result only until the next find.
 */
#include "platform/window/changed_spans.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <tuple>

namespace zelk {

namespace {

int area(const ChunkRect& rect) {
    return (rect.end_chunk - rect.first_chunk) * (rect.bottom_px - rect.top_px);
}

ChunkRect widenedDown(const ChunkRect& rect, int first_chunk, int end_chunk) {
    return {std::min(rect.first_chunk, first_chunk), std::max(rect.end_chunk, end_chunk),
            rect.top_px, rect.bottom_px + 1};
}

}  // namespace

const std::vector<ChunkRect>& ChangedSpans::find(std::span<const ChunkMask> rows,
                                                 int rectangle_cost) {
    found_.clear();
    open_.clear();
    for (std::size_t y = 0; y < rows.size(); ++y) {
        findRuns(rows[y], rectangle_cost);
        next_.clear();
        continued_.assign(open_.size(), false);
        for (const Run& run : runs_) continueOrStart(run, static_cast<int>(y), rectangle_cost);
        // A row without changes has no runs, so it closes every open rectangle.
        for (std::size_t i = 0; i < open_.size(); ++i) {
            if (!continued_[i]) found_.push_back(open_[i]);
        }
        std::swap(open_, next_);
    }
    // Rectangles that reach the last row are still open here.
    found_.insert(found_.end(), open_.begin(), open_.end());
    // Rectangles were added as they closed, so a tall one follows later-starting short ones until
    // sorted.
    std::sort(found_.begin(), found_.end(), [](const ChunkRect& a, const ChunkRect& b) {
        return std::tie(a.top_px, a.first_chunk) < std::tie(b.top_px, b.first_chunk);
    });
    return found_;
}

// The row's changed chunks as runs, gaps of at most joined_gap unchanged chunks inside them.
void ChangedSpans::findRuns(const ChunkMask& row, int joined_gap) {
    runs_.clear();
    for (std::size_t word = 0; word < row.size(); ++word) {
        for (std::uint64_t bits = row[word]; bits != 0; bits &= bits - 1) {
            const int chunk = static_cast<int>(word) * kChunkMaskBits + std::countr_zero(bits);
            if (chunk >= kChunksInRow) return;
            // The end is exclusive: a run ending at 5 and chunk 7 have two unchanged chunks
            // between them.
            if (!runs_.empty() && chunk - runs_.back().end <= joined_gap) {
                runs_.back().end = chunk + 1;
            } else {
                runs_.push_back({chunk, chunk + 1});
            }
        }
    }
}

// The open rectangle that takes the run most cheaply continues down to it, if any does at no
// more than a rectangle's cost; each open rectangle takes one run at most.
void ChangedSpans::continueOrStart(const Run& run, int y_px, int rectangle_cost) {
    const int run_area = run.end - run.first;
    std::size_t best = open_.size();
    int best_cost = rectangle_cost;
    for (std::size_t i = 0; i < open_.size(); ++i) {
        if (continued_[i]) continue;
        const ChunkRect widened = widenedDown(open_[i], run.first, run.end);
        // Chunks 0 to 4 over 10 rows, taking run 2 to 6, add 66 - 40 - 4 = 22.
        const int added = area(widened) - area(open_[i]) - run_area;
        // A cost equal to the limit is accepted only for the first candidate; later ties keep the
        // earlier rectangle.
        if (added < best_cost || (added == best_cost && best == open_.size())) {
            best = i;
            best_cost = added;
        }
    }
    if (best == open_.size()) {
        next_.push_back({run.first, run.end, y_px, y_px + 1});
        return;
    }
    continued_[best] = true;
    next_.push_back(widenedDown(open_[best], run.first, run.end));
}

}  // namespace zelk
