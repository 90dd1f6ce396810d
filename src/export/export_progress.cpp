/*
 * Keeps one terminal line up to date: startIssue only stores the shelf's numbers, show draws over
 * the previous text, and finish erases it and forgets the time of drawing.
 */
#include "export/export_progress.h"

namespace zelk {

namespace {

// Back to the line's start, and erase what was there from the cursor on.
constexpr const char* kLineStart = "\r";
constexpr const char* kEraseToLineEnd = "\x1B[K";

}  // namespace

void ExportProgress::startIssue(int issue, int issues) {
    issue_ = issue;
    issues_ = issues;
}

void ExportProgress::show(int article, int articles, int pages) {
    if (!terminal_) return;
    const auto now = clock_();
    if (drawn_at_ && now - *drawn_at_ < kRedrawInterval) return;
    // Set only when a redraw really happens, so a call 100 ms after the last one is dropped
    // without putting off the next.
    drawn_at_ = now;
    std::fprintf(stream_, "%szelkview: ", kLineStart);
    if (issue_ != 0) std::fprintf(stream_, "issue %d of %d, ", issue_, issues_);
    std::fprintf(stream_, "article %d of %d, %d page%s written%s", article, articles, pages,
                 pages == 1 ? "" : "s", kEraseToLineEnd);
    std::fflush(stream_);
}

void ExportProgress::finish() {
    if (!drawn_at_) return;
    std::fprintf(stream_, "%s%s", kLineStart, kEraseToLineEnd);
    std::fflush(stream_);
    drawn_at_.reset();
}

}  // namespace zelk
