#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>

namespace zelk {

// How far an export has come, for a person watching the terminal it runs in: on a shelf the
// issue of how many, the article of how many, and the pages written, on one line of the standard
// error redrawn in place at most a few times a second, and erased when the export ends so its last
// word stands alone. Silent where the stream is no terminal (a log, a pipe), whose reader wants
// lines.
class ExportProgress {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds kRedrawInterval{250};

    ExportProgress(
        std::FILE* stream, bool terminal,
        Clock clock = [] { return std::chrono::steady_clock::now(); })
        : stream_(stream), terminal_(terminal), clock_(std::move(clock)) {}

    // The issue of a shelf being written (from 1), of the issues; the pages count afresh.
    void startIssue(int issue, int issues);
    // The article being written (from 1), of the catalogue's entries, and the pages so far.
    void show(int article, int articles, int pages);
    // Erases the line, when one was drawn.
    void finish();

  private:
    std::FILE* stream_;
    bool terminal_;
    Clock clock_;
    std::optional<std::chrono::steady_clock::time_point> drawn_at_;
    int issue_ = 0;  // 0: no shelf
    int issues_ = 0;
};

}  // namespace zelk
