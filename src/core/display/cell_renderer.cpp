#include "core/display/cell_renderer.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "core/display/colour.h"
#include "core/display/font.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelk {

namespace {

constexpr int kCellWidthPx = kGlyphWidthPx;
constexpr int kCellHeightPx = kGlyphHeightPx;
constexpr int kPixelsPerCell = kCellWidthPx * kCellHeightPx;
constexpr int kRowsPerWord = 8;
constexpr int kCodes = 256;
constexpr int kFirstPrintable = 0x20;

// A glyph off the grid belongs to the cell whose origin is nearest to its own: shifts from
// -half a cell up to just under half a cell, so each position has exactly one cell.
constexpr int kShiftLeftPx = -kCellWidthPx / 2;
constexpr int kShiftRightPx = kCellWidthPx / 2 - 1;
constexpr int kShiftUpPx = -kCellHeightPx / 2;
constexpr int kShiftDownPx = kCellHeightPx / 2 - 1;

constexpr std::uint8_t kNoColour = 0xFF;

}  // namespace

// The 8 by 16 pixels at some place of the frame (those past its edges count as black) and how
// many of each colour there are.
struct CellRenderer::Window {
    std::array<std::uint8_t, kPixelsPerCell> pixels{};
    std::array<int, colour::kCount> counts{};
    int colours = 0;
    // The most and the second most frequent colours (kNoColour when there is none).
    std::uint8_t first = kNoColour;
    std::uint8_t second = kNoColour;

    void read(const Framebuffer& frame, int left_px, int top_px) {
        counts.fill(0);
        const bool inside = left_px >= 0 && top_px >= 0 &&
                            left_px + kCellWidthPx <= Framebuffer::kWidthPx &&
                            top_px + kCellHeightPx <= Framebuffer::kHeightPx;
        for (int y = 0; y < kCellHeightPx; ++y) {
            const int frame_y = top_px + y;
            for (int x = 0; x < kCellWidthPx; ++x) {
                const int frame_x = left_px + x;
                std::uint8_t pixel = colour::kBlack;
                if (inside || (frame_x >= 0 && frame_x < Framebuffer::kWidthPx && frame_y >= 0 &&
                               frame_y < Framebuffer::kHeightPx)) {
                    pixel = frame.at(frame_x, frame_y) & 0x0F;
                }
                pixels[static_cast<std::size_t>(y * kCellWidthPx + x)] = pixel;
                ++counts[pixel];
            }
        }
        colours = 0;
        first = kNoColour;
        second = kNoColour;
        for (int c = 0; c < colour::kCount; ++c) {
            const int count = counts[static_cast<std::size_t>(c)];
            if (count == 0) continue;
            ++colours;
            const auto index = static_cast<std::uint8_t>(c);
            if (first == kNoColour || count > counts[first]) {
                second = first;
                first = index;
            } else if (second == kNoColour || count > counts[second]) {
                second = index;
            }
        }
    }

    Bitmap bitmapOf(std::uint8_t ink) const {
        Bitmap bitmap;
        for (int y = 0; y < kCellHeightPx; ++y) {
            std::uint64_t bits = 0;
            for (int x = 0; x < kCellWidthPx; ++x) {
                bits = (bits << 1) |
                       (pixels[static_cast<std::size_t>(y * kCellWidthPx + x)] == ink ? 1u : 0u);
            }
            std::uint64_t& word = y < kRowsPerWord ? bitmap.top : bitmap.bottom;
            word |= bits << ((kRowsPerWord - 1 - y % kRowsPerWord) * kCellWidthPx);
        }
        return bitmap;
    }
};

namespace {

CellRenderer::Bitmap glyphBitmap(const Glyph& glyph) {
    CellRenderer::Bitmap bitmap;
    for (int y = 0; y < kCellHeightPx; ++y) {
        const std::uint64_t bits = glyph[static_cast<std::size_t>(y)];
        std::uint64_t& word = y < kRowsPerWord ? bitmap.top : bitmap.bottom;
        word |= bits << ((kRowsPerWord - 1 - y % kRowsPerWord) * kCellWidthPx);
    }
    return bitmap;
}

int inkOf(const CellRenderer::Bitmap& bitmap) {
    return std::popcount(bitmap.top) + std::popcount(bitmap.bottom);
}

TextCell blankCell() {
    return TextCell{TextCell::kBlank, colour::kBlack, colour::kBlack};
}

// Shifts a glyph's bitmap by whole pixels (right and down positive); what leaves the 8 by 16
// square is lost.
CellRenderer::Bitmap shifted(const CellRenderer::Bitmap& bitmap, int dx, int dy) {
    std::array<std::uint8_t, kCellHeightPx> rows{};
    for (int y = 0; y < kCellHeightPx; ++y) {
        const std::uint64_t word = y < kRowsPerWord ? bitmap.top : bitmap.bottom;
        rows[static_cast<std::size_t>(y)] = static_cast<std::uint8_t>(
            word >> ((kRowsPerWord - 1 - y % kRowsPerWord) * kCellWidthPx));
    }
    CellRenderer::Bitmap result;
    for (int y = 0; y < kCellHeightPx; ++y) {
        const int from = y - dy;
        if (from < 0 || from >= kCellHeightPx) continue;
        const unsigned row = rows[static_cast<std::size_t>(from)];
        const unsigned moved = dx >= 0 ? row >> dx : row << -dx;
        std::uint64_t& word = y < kRowsPerWord ? result.top : result.bottom;
        word |= static_cast<std::uint64_t>(moved & 0xFFu)
                << ((kRowsPerWord - 1 - y % kRowsPerWord) * kCellWidthPx);
    }
    return result;
}

}  // namespace

CellRenderer::CellRenderer() {
    const auto& glyphs = fontGlyphs();
    for (int code = 0; code < kCodes; ++code) {
        glyph_bitmaps_[static_cast<std::size_t>(code)] =
            glyphBitmap(glyphs[static_cast<std::size_t>(code)]);
    }
    // Where glyphs look alike, the printable code wins, so a blank reads as a space.
    for (int code = kFirstPrintable; code < kCodes; ++code) {
        insertGlyph(glyph_bitmaps_[static_cast<std::size_t>(code)], code);
    }
    for (int code = 0; code < kFirstPrintable; ++code) {
        insertGlyph(glyph_bitmaps_[static_cast<std::size_t>(code)], code);
    }
    for (int code = 0; code < kCodes; ++code) {
        const Bitmap& bitmap = glyph_bitmaps_[static_cast<std::size_t>(code)];
        DrawnGlyph& drawn = drawn_glyphs_[static_cast<std::size_t>(code)];
        if (bitmap == Bitmap{}) {
            drawn.shape = Shape::kEmpty;
        } else {
            drawn = DrawnGlyph{Shape::kGlyph, static_cast<std::uint8_t>(findGlyph(bitmap))};
        }
    }
    constexpr std::uint64_t kAllSet = ~std::uint64_t{0};
    solid_code_ = static_cast<std::uint8_t>(findGlyph(Bitmap{kAllSet, kAllSet}));
}

std::size_t CellRenderer::slotOf(const Bitmap& bitmap) {
    constexpr std::uint64_t kMixTop = 0x9E3779B97F4A7C15ull;
    constexpr std::uint64_t kMixBottom = 0xC2B2AE3D27D4EB4Full;
    const std::uint64_t mixed = bitmap.top * kMixTop ^ bitmap.bottom * kMixBottom;
    return static_cast<std::size_t>(mixed >> 54) % kTableSize;
}

void CellRenderer::insertGlyph(const Bitmap& bitmap, int code) {
    for (std::size_t slot = slotOf(bitmap);; slot = (slot + 1) % kTableSize) {
        if (table_[slot].code < 0) {
            table_[slot] = Slot{bitmap, code};
            return;
        }
        if (table_[slot].bitmap == bitmap) return;
    }
}

int CellRenderer::findGlyph(const Bitmap& bitmap) const {
    for (std::size_t slot = slotOf(bitmap);; slot = (slot + 1) % kTableSize) {
        if (table_[slot].code < 0) return -1;
        if (table_[slot].bitmap == bitmap) return table_[slot].code;
    }
}

int CellRenderer::nearestGlyph(const Bitmap& bitmap) const {
    int best = TextCell::kBlank;
    int best_distance = kPixelsPerCell + 1;
    for (int code = kFirstPrintable; code < kCodes + kFirstPrintable; ++code) {
        const auto& glyph = glyph_bitmaps_[static_cast<std::size_t>(code % kCodes)];
        if (code % kCodes == 0) continue;
        const int distance =
            std::popcount(glyph.top ^ bitmap.top) + std::popcount(glyph.bottom ^ bitmap.bottom);
        if (distance < best_distance) {
            best_distance = distance;
            best = code % kCodes;
        }
    }
    return best;
}

namespace {

// The cell's pixels when all are black or of one other colour: that colour (black when there
// is none) and the bitmap of its pixels. False when two colours other than black meet.
#if defined(__SSE2__)
// Reverses the bits of each byte: the byte mask of eight pixels has the leftmost pixel lowest,
// the bitmap has it highest.
constexpr std::uint64_t mirroredBytes(std::uint64_t bits) {
    bits = ((bits >> 1) & 0x5555555555555555ull) | ((bits & 0x5555555555555555ull) << 1);
    bits = ((bits >> 2) & 0x3333333333333333ull) | ((bits & 0x3333333333333333ull) << 2);
    bits = ((bits >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((bits & 0x0F0F0F0F0F0F0F0Full) << 4);
    return bits;
}

// Two rows at once: every pixel ORed into one sum and every lit pixel ANDed into another, so the
// lit pixels are of one colour exactly when the two sums agree.
bool oneInk(const std::uint8_t* top_left, std::uint8_t& ink, CellRenderer::Bitmap& bitmap) {
    constexpr int kRowsAtOnce = 2;
    constexpr int kAllPixels = 0xFFFF;
    const __m128i black = _mm_setzero_si128();
    __m128i any = black;
    __m128i common = _mm_set1_epi8(-1);
    std::array<std::uint64_t, 2> halves{};
    for (int y = 0; y < kCellHeightPx; y += kRowsAtOnce) {
        const std::uint8_t* upper = top_left + static_cast<std::size_t>(y) * Framebuffer::kWidthPx;
        const __m128i pixels = _mm_unpacklo_epi64(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper)),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper + Framebuffer::kWidthPx)));
        const __m128i unlit = _mm_cmpeq_epi8(pixels, black);
        any = _mm_or_si128(any, pixels);
        common = _mm_and_si128(common, _mm_or_si128(pixels, unlit));
        const auto lit = static_cast<std::uint64_t>(~_mm_movemask_epi8(unlit) & kAllPixels);
        halves[static_cast<std::size_t>(y / kRowsPerWord)] |=
            lit << ((y % kRowsPerWord) * kCellWidthPx);
    }
    std::array<std::uint64_t, 2> any_words{};
    std::array<std::uint64_t, 2> common_words{};
    _mm_storeu_si128(reinterpret_cast<__m128i*>(any_words.data()), any);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(common_words.data()), common);
    std::uint64_t any_byte = any_words[0] | any_words[1];
    std::uint64_t common_byte = common_words[0] & common_words[1];
    for (int shift = 32; shift >= kCellWidthPx; shift /= 2) {
        any_byte |= any_byte >> shift;
        common_byte &= common_byte >> shift;
    }
    ink = static_cast<std::uint8_t>(any_byte);
    if (ink != colour::kBlack && static_cast<std::uint8_t>(common_byte) != ink) return false;
    bitmap.top = __builtin_bswap64(mirroredBytes(halves[0]));
    bitmap.bottom = __builtin_bswap64(mirroredBytes(halves[1]));
    return true;
}
#else
bool oneInk(const std::uint8_t* top_left, std::uint8_t& ink, CellRenderer::Bitmap& bitmap) {
    ink = colour::kBlack;
    for (int y = 0; y < kCellHeightPx; ++y) {
        const std::uint8_t* pixels = top_left + static_cast<std::size_t>(y) * Framebuffer::kWidthPx;
        std::uint64_t bits = 0;
        for (int x = 0; x < kCellWidthPx; ++x) {
            const std::uint8_t pixel = pixels[x];
            if (pixel == colour::kBlack) continue;
            if (ink == colour::kBlack) ink = pixel;
            if (pixel != ink) return false;
            bits |= 0x80u >> x;
        }
        std::uint64_t& half = y < kRowsPerWord ? bitmap.top : bitmap.bottom;
        half |= bits << ((kRowsPerWord - 1 - y % kRowsPerWord) * kCellWidthPx);
    }
    return true;
}
#endif

}  // namespace

// Text as the console draws it: the frame knows the glyph, and the cell reads as its pixels
// would. False when the frame does not know.
bool CellRenderer::knownCell(const Framebuffer& frame, int row, int column, TextCell& cell) const {
    const std::optional<CellGlyph> glyph = frame.cellGlyph(row, column);
    if (!glyph) return false;
    const DrawnGlyph& drawn = drawn_glyphs_[glyph->code];
    if (glyph->ink == colour::kBlack || drawn.shape == Shape::kEmpty) {
        cell = blankCell();
    } else {
        cell = TextCell{drawn.code, glyph->ink, colour::kBlack};
    }
    return true;
}

// The common case when the frame does not know the cell, since a page has 2400 cells: every pixel
// black or of one other colour, and those a glyph. False when the cell needs the full look.
bool CellRenderer::quickCell(const Framebuffer& frame, int row, int column, TextCell& cell) const {
    const std::uint8_t* top_left =
        frame.pixels().data() +
        static_cast<std::size_t>(row * kCellHeightPx) * Framebuffer::kWidthPx +
        static_cast<std::size_t>(column * kCellWidthPx);
    std::uint8_t ink = colour::kBlack;
    Bitmap bitmap;
    if (!oneInk(top_left, ink, bitmap)) return false;
    if (ink == colour::kBlack) {
        cell = blankCell();
        return true;
    }
    // A cell all of one colour reads as the full block, which is what a copy of it should give.
    const int code = findGlyph(bitmap);
    if (code < 0) return false;
    cell = TextCell{static_cast<std::uint8_t>(code), ink, colour::kBlack};
    return true;
}

// A cell all of one colour: a blank on black, or the full block in that colour.
TextCell CellRenderer::solidCell(std::uint8_t colour) const {
    if (colour == colour::kBlack) return blankCell();
    return TextCell{solid_code_, colour, colour::kBlack};
}

// The cell when the window is one glyph of the font in one colour on another.
std::optional<TextCell> CellRenderer::exactCell(const Window& window) const {
    if (window.colours == 1) return solidCell(window.first);
    if (window.colours != 2) return std::nullopt;
    // A glyph on black reads as ink on black; otherwise the background is the commoner colour.
    std::array<std::pair<std::uint8_t, std::uint8_t>, 2> tries = {
        std::pair{window.second, window.first}, std::pair{window.first, window.second}};
    if (window.second == colour::kBlack) std::swap(tries[0], tries[1]);
    for (const auto& [ink, background] : tries) {
        const int code = findGlyph(window.bitmapOf(ink));
        if (code >= 0) return TextCell{static_cast<std::uint8_t>(code), ink, background};
    }
    return std::nullopt;
}

void CellRenderer::render(const Framebuffer& frame, const FrameRegion& changed,
                          CellGrid& cells) const {
    if (changed.empty()) return;
    const int first_row = std::max(0, changed.top_px / kCellHeightPx - 1);
    const int end_row =
        std::min(kCellRows, (changed.bottom_px + kCellHeightPx - 1) / kCellHeightPx + 1);

    enum class Found : std::uint8_t { kGlyph, kBlank, kMixed };
    std::array<Found, kCellRows * kCellColumns> found;
    bool any_mixed = false;
    Window window;
    for (int row = first_row; row < end_row; ++row) {
        for (int column = 0; column < kCellColumns; ++column) {
            const std::size_t index = cellIndex(row, column);
            TextCell quick;
            if (knownCell(frame, row, column, quick) || quickCell(frame, row, column, quick)) {
                cells[index] = quick;
                found[index] = quick.code == TextCell::kBlank && quick.foreground == colour::kBlack
                                   ? Found::kBlank
                                   : Found::kGlyph;
                continue;
            }
            window.read(frame, column * kCellWidthPx, row * kCellHeightPx);
            if (const auto cell = exactCell(window)) {
                cells[index] = *cell;
                found[index] = cell->code == TextCell::kBlank && window.colours == 1
                                   ? Found::kBlank
                                   : Found::kGlyph;
            } else {
                found[index] = Found::kMixed;
                any_mixed = true;
            }
        }
    }
    if (!any_mixed) return;

    // Glyphs off the grid: looked for around every mixed cell and the blank cells beside it.
    struct Placed {
        int row;
        int column;
        int dx;
        int dy;
        Bitmap bitmap;
    };
    std::vector<Placed> placed;
    const auto mixedNear = [&](int row, int column) {
        for (int r = std::max(first_row, row - 1); r <= std::min(end_row - 1, row + 1); ++r) {
            for (int c = std::max(0, column - 1); c <= std::min(kCellColumns - 1, column + 1);
                 ++c) {
                if (found[cellIndex(r, c)] == Found::kMixed) return true;
            }
        }
        return false;
    };
    for (int row = first_row; row < end_row; ++row) {
        for (int column = 0; column < kCellColumns; ++column) {
            const std::size_t index = cellIndex(row, column);
            if (found[index] == Found::kGlyph || !mixedNear(row, column)) continue;
            std::optional<TextCell> best;
            Placed best_place{};
            int best_ink = 0;
            int best_distance = 0;
            for (int dy = kShiftUpPx; dy <= kShiftDownPx; ++dy) {
                for (int dx = kShiftLeftPx; dx <= kShiftRightPx; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    window.read(frame, column * kCellWidthPx + dx, row * kCellHeightPx + dy);
                    if (window.colours != 2) continue;
                    const auto cell = exactCell(window);
                    if (!cell) continue;
                    const Bitmap bitmap = window.bitmapOf(cell->foreground);
                    const int ink = inkOf(bitmap);
                    const int distance = std::abs(dx) + std::abs(dy);
                    // The fullest glyph wins, since a stray match is a sliver of a neighbour.
                    if (!best || ink > best_ink || (ink == best_ink && distance < best_distance)) {
                        best = cell;
                        best_place = Placed{row, column, dx, dy, bitmap};
                        best_ink = ink;
                        best_distance = distance;
                    }
                }
            }
            if (best) {
                cells[index] = *best;
                found[index] = Found::kGlyph;
                placed.push_back(best_place);
            }
        }
    }

    // What is left of a mixed cell once the glyphs placed near it are taken away: the nearest
    // glyph, or a blank when nothing is left.
    for (int row = first_row; row < end_row; ++row) {
        for (int column = 0; column < kCellColumns; ++column) {
            const std::size_t index = cellIndex(row, column);
            if (found[index] != Found::kMixed) continue;
            window.read(frame, column * kCellWidthPx, row * kCellHeightPx);
            std::uint8_t background = window.first;
            std::uint8_t ink = window.second;
            if (window.counts[colour::kBlack] > 0 && background != colour::kBlack) {
                ink = background;
                background = colour::kBlack;
            }
            Bitmap left = window.bitmapOf(ink);
            for (const Placed& glyph : placed) {
                const int dx = (glyph.column - column) * kCellWidthPx + glyph.dx;
                const int dy = (glyph.row - row) * kCellHeightPx + glyph.dy;
                if (std::abs(dx) >= kCellWidthPx || std::abs(dy) >= kCellHeightPx) continue;
                const Bitmap covered = shifted(glyph.bitmap, dx, dy);
                left.top &= ~covered.top;
                left.bottom &= ~covered.bottom;
            }
            if (inkOf(left) == 0) {
                cells[index] = solidCell(background);
            } else {
                cells[index] =
                    TextCell{static_cast<std::uint8_t>(nearestGlyph(left)), ink, background};
            }
        }
    }
}

}  // namespace zelk
