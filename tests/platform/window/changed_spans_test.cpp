/*
 * Checks how ChangedSpans turns a bit mask of changed chunks per pixel row into rectangles to
 * send, weighing unchanged chunks sent along against a cost per rectangle. The tests set bits with
 * mark, pass the rows and a cost to find, and look at the rectangles it returns. Small patterns
 * are compared with exact results; random ones are checked only for coverage and bounds, so the
 * grouping may differ there. Chunk and row ranges exclude their end throughout.
 */
#include "platform/window/changed_spans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace zelk {
namespace {

// What one more rectangle costs, counted in chunks of a single pixel row. The table builds its
// gaps from it, but the widths in the cases about widening are written out for the value 4.
constexpr int kCost = 4;

}  // namespace

// Stands outside the unnamed namespace so that GoogleTest finds it by argument-dependent lookup
// and failures show readable ranges.
void PrintTo(const ChunkRect& rect, std::ostream* out) {
    *out << "chunks " << rect.first_chunk << ".." << rect.end_chunk << " of rows " << rect.top_px
         << ".." << rect.bottom_px;
}

namespace {

// The quotient picks the word of the mask and the remainder the bit in it. The shifted one has to
// be 64 bits wide, as an int could not hold the higher bits. An empty range sets nothing.
void mark(std::vector<ChunkMask>& rows, int y, int first_chunk, int end_chunk) {
    for (int chunk = first_chunk; chunk < end_chunk; ++chunk) {
        rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(chunk / kChunkMaskBits)] |=
            std::uint64_t{1} << (chunk % kChunkMaskBits);
    }
}

bool marked(const std::vector<ChunkMask>& rows, int y, int chunk) {
    const ChunkMask& row = rows[static_cast<std::size_t>(y)];
    return (row[static_cast<std::size_t>(chunk / kChunkMaskBits)] >> (chunk % kChunkMaskBits) &
            1u) != 0;
}

struct Marks {
    int y;
    int first_chunk;
    int end_chunk;
};

TEST(ChangedSpans, NeighboursGoOutTogetherOnlyWhereThatCostsLessThanARectangle) {
    struct Case {
        std::string name;
        std::vector<Marks> marks;
        std::vector<ChunkRect> expected;
    };
    // Expected rectangles read first chunk, end chunk, top row, bottom row. Runs 0..2 and 6..10
    // leave four unchanged chunks between them, no more than kCost, so they go out as 0..10; a
    // fifth splits them. Widening 10..20 to 9..21 would send two more chunks in each of three
    // rows, six in all, so that run starts its own rectangle.
    const std::vector<Case> cases = {
        {"nothing changed", {}, {}},
        {"one chunk", {{7, 3, 4}}, {{3, 4, 7, 8}}},
        {"a gap of a rectangle's cost in a row is sent",
         {{0, 0, 2}, {0, 2 + kCost, 10}},
         {{0, 10, 0, 1}}},
        {"a wider gap is not",
         {{0, 0, 2}, {0, 3 + kCost, 10}},
         {{0, 2, 0, 1}, {3 + kCost, 10, 0, 1}}},
        {"rows with the same run make one rectangle",
         {{4, 10, 20}, {5, 10, 20}, {6, 10, 20}},
         {{10, 20, 4, 7}}},
        // Widening 10..20 by one chunk over three rows and the new row adds 4 chunk rows.
        {"a run a little wider widens the rectangle above",
         {{4, 10, 20}, {5, 10, 20}, {6, 10, 20}, {7, 9, 20}},
         {{9, 20, 4, 8}}},
        {"one much wider starts its own",
         {{4, 10, 20}, {5, 10, 20}, {6, 10, 20}, {7, 9, 21}},
         {{10, 20, 4, 7}, {9, 21, 7, 8}}},
        {"a row without changes ends the rectangles",
         {{1, 0, 80}, {3, 0, 80}},
         {{0, 80, 1, 2}, {0, 80, 3, 4}}},
        // The run under the second rectangle continues that one, though the first is near.
        {"a run continues the rectangle it costs least to widen",
         {{0, 0, 10}, {0, 15, 25}, {1, 0, 10}, {1, 15, 25}, {2, 15, 25}},
         {{0, 10, 0, 2}, {15, 25, 0, 3}}},
        // Taking either would send the 30 unchanged chunks beside it in the new row.
        {"two runs under a wide rectangle start their own",
         {{0, 0, 40}, {1, 0, 10}, {1, 30, 40}},
         {{0, 40, 0, 1}, {0, 10, 1, 2}, {30, 40, 1, 2}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<ChunkMask> rows(Framebuffer::kHeightPx);
        for (const Marks& marks : test.marks)
            mark(rows, marks.y, marks.first_chunk, marks.end_chunk);
        ChangedSpans spans;
        EXPECT_EQ(spans.find(rows, kCost), test.expected);
    }
}

TEST(ChangedSpans, BitsBeyondTheRowAreNoChunks) {
    std::vector<ChunkMask> rows(2);
    // Sets the whole last word, though only its lower bits stand for chunks. The rectangle has to
    // begin at that word's first chunk and stop at kChunksInRow.
    rows[0].back() = ~std::uint64_t{0};
    ChangedSpans spans;
    EXPECT_EQ(spans.find(rows, kCost),
              (std::vector<ChunkRect>{
                  {kChunksInRow - (kChunksInRow % kChunkMaskBits), kChunksInRow, 0, 1}}));
}

// Whatever changed, every changed chunk is sent, and no rectangle reaches beyond the box around
// the changes.
TEST(ChangedSpans, EveryChangedChunkLiesInARectangle) {
    // A fixed seed repeats the same rounds on each run. The values come from the generator by
    // remainder, as the standard distributions may give other numbers with another library.
    const unsigned seed = 1234;
    std::mt19937 random(seed);
    ChangedSpans spans;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", round " << round);
        std::vector<ChunkMask> rows(Framebuffer::kHeightPx);
        // Between 1 and 50 chunks in a thousand are marked, so rounds range from scattered single
        // chunks to crowded rows.
        const int density = static_cast<int>(random() % 50) + 1;
        // The box starts inside out, so the first marked chunk sets all four sides. With nothing
        // marked, no rectangle could pass the bounds below.
        int left = kChunksInRow, right = 0, top = Framebuffer::kHeightPx, bottom = 0;
        for (int y = 0; y < Framebuffer::kHeightPx; ++y) {
            for (int chunk = 0; chunk < kChunksInRow; ++chunk) {
                if (static_cast<int>(random() % 1000) >= density) continue;
                mark(rows, y, chunk, chunk + 1);
                left = std::min(left, chunk);
                right = std::max(right, chunk + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
        }
        // From 0 to 39, so rounds where a further rectangle costs nothing are included.
        const int cost = static_cast<int>(random() % 40);
        const std::vector<ChunkRect>& found = spans.find(rows, cost);
        for (const ChunkRect& rect : found) {
            ASSERT_LE(left, rect.first_chunk);
            ASSERT_LE(rect.end_chunk, right);
            ASSERT_LE(top, rect.top_px);
            ASSERT_LE(rect.bottom_px, bottom);
        }
        for (int y = 0; y < Framebuffer::kHeightPx; ++y) {
            for (int chunk = 0; chunk < kChunksInRow; ++chunk) {
                // Only changed chunks have to be covered. Unchanged ones may lie in a rectangle
                // too, since joining neighbours sends the gap between them.
                if (!marked(rows, y, chunk)) continue;
                const bool covered =
                    std::any_of(found.begin(), found.end(), [&](const ChunkRect& r) {
                        return r.first_chunk <= chunk && chunk < r.end_chunk && r.top_px <= y &&
                               y < r.bottom_px;
                    });
                ASSERT_TRUE(covered) << "chunk " << chunk << " of row " << y;
            }
        }
    }
}

}  // namespace
}  // namespace zelk
