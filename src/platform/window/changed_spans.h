#pragma once

#include <span>
#include <vector>

#include "platform/window/frame_scaler.h"

namespace zelk {

// A rectangle of the frame in whole chunks: the chunks from first_chunk to one before end_chunk
// of the rows from top_px to one before bottom_px.
struct ChunkRect {
    int first_chunk = 0;
    int end_chunk = 0;
    int top_px = 0;
    int bottom_px = 0;

    friend bool operator==(const ChunkRect&, const ChunkRect&) = default;
};

// The rectangles a window sends for the changed chunks of a frame. One rectangle around all of
// them would be simplest, but a page turn changes about a third of the chunks inside a box of
// three quarters of the screen, and the display server copies every byte sent. Each rectangle
// costs the window about as much as this many chunk rows more (rectangle_cost), so neighbours
// closer than that go out together:
// - in a row, changed chunks with at most rectangle_cost unchanged ones between them are one run;
// - a run continues the rectangle of the row above it when widening that rectangle down to take
//   it adds at most rectangle_cost chunk rows beyond the run, else it starts a rectangle.
// Every changed chunk lies in a rectangle; the rectangles come top to bottom, left to right.
class ChangedSpans {
  public:
    // rows[i] marks the changed chunks of the frame's row i.
    const std::vector<ChunkRect>& find(std::span<const ChunkMask> rows, int rectangle_cost);

  private:
    struct Run {
        int first = 0;
        int end = 0;
    };

    void findRuns(const ChunkMask& row, int joined_gap);
    void continueOrStart(const Run& run, int y_px, int rectangle_cost);

    std::vector<ChunkRect> found_;
    // The rectangles that reach down to the row before, and those that reach this one.
    std::vector<ChunkRect> open_;
    std::vector<ChunkRect> next_;
    std::vector<bool> continued_;
    std::vector<Run> runs_;
};

}  // namespace zelk
