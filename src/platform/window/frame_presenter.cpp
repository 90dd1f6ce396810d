#include "platform/window/frame_presenter.h"

#include <algorithm>
#include <cstring>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/display/colour.h"

namespace zelk {

namespace {

// A whole-number scale is kept while it leaves at most this share of the width or the height
// unused: 1 in 4.
constexpr int kLargestUnusedShareDenominator = 4;
// The picture's sides, 4 by 3.
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;
static_assert(Framebuffer::kWidthPx * kAspectHeight == Framebuffer::kHeightPx * kAspectWidth);

PictureLayout centred(int window_width_px, int window_height_px, int width_px, int height_px,
                      int whole_scale) {
    return {(window_width_px - width_px) / 2, (window_height_px - height_px) / 2, width_px,
            height_px, whole_scale};
}

// A rectangle's cost in the rows of a chunk as the picture shows them (at least one).
int rectangleCostInChunkRows(const PictureLayout& layout) {
    const std::size_t chunk_row_bytes =
        static_cast<std::size_t>(layout.width_px / kChunksInRow) *
        static_cast<std::size_t>(std::max(1, layout.height_px / Framebuffer::kHeightPx)) *
        sizeof(std::uint32_t);
    return static_cast<int>(
        std::max<std::size_t>(1, FramePresenter::kRectangleCostBytes / chunk_row_bytes));
}

bool leavesTooMuchUnused(int window_px, int picture_px) {
    return (window_px - picture_px) * kLargestUnusedShareDenominator > window_px;
}

std::uint8_t* pictureStart(const WindowPixels& window, const PictureLayout& layout) {
    return window.pixels + static_cast<std::size_t>(layout.top_px) * window.pitch_bytes +
           static_cast<std::size_t>(layout.left_px) * sizeof(std::uint32_t);
}

void fill(const WindowPixels& window, int left_px, int top_px, int right_px, int bottom_px,
          std::uint32_t pixel) {
    for (int y = top_px; y < bottom_px; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(window.pixels + static_cast<std::size_t>(y) *
                                                                         window.pitch_bytes);
        std::fill(row + left_px, row + right_px, pixel);
    }
}

}  // namespace

int FramePresenter::scaleFor(int width_px, int height_px) {
    const int scale =
        std::min(width_px / Framebuffer::kWidthPx, height_px / Framebuffer::kHeightPx);
    return std::max(1, scale);
}

PictureLayout FramePresenter::layoutFor(int width_px, int height_px, PictureScaling scaling) {
    const int scale = scaleFor(width_px, height_px);
    const int whole_width = Framebuffer::kWidthPx * scale;
    const int whole_height = Framebuffer::kHeightPx * scale;
    const bool whole = scaling == PictureScaling::kWholeNumbers || !fits(width_px, height_px) ||
                       (!leavesTooMuchUnused(width_px, whole_width) &&
                        !leavesTooMuchUnused(height_px, whole_height));
    if (whole) return centred(width_px, height_px, whole_width, whole_height, scale);
    // The largest 4:3 area: the full height where the window is wide, else the full width.
    int sharp_width = width_px;
    int sharp_height = height_px;
    if (width_px * kAspectHeight >= height_px * kAspectWidth) {
        sharp_width = height_px * kAspectWidth / kAspectHeight;
    } else {
        sharp_height = width_px * kAspectHeight / kAspectWidth;
    }
    // A tall window can leave its height unused at a scale that still fills its width.
    if (sharp_width == whole_width && sharp_height == whole_height) {
        return centred(width_px, height_px, whole_width, whole_height, scale);
    }
    return centred(width_px, height_px, sharp_width, sharp_height, 0);
}

PictureLayout FramePresenter::layoutOf(const WindowPixels& window) {
    const PictureLayout layout = layoutFor(window.width_px, window.height_px, scaling_);
    if (layout.whole_scale == 0 && (!sharp_ || sharp_->widthPx() != layout.width_px ||
                                    sharp_->heightPx() != layout.height_px)) {
        sharp_.emplace(layout.width_px, layout.height_px);
    }
    return layout;
}

bool FramePresenter::fits(int width_px, int height_px) {
    return width_px >= Framebuffer::kWidthPx && height_px >= Framebuffer::kHeightPx;
}

void FramePresenter::takeFrame(const Framebuffer& frame, const FrameRegion& changed) {
    const int left = std::clamp(changed.left_px, 0, Framebuffer::kWidthPx);
    const int right = std::clamp(changed.right_px, left, Framebuffer::kWidthPx);
    const int top = std::clamp(changed.top_px, 0, Framebuffer::kHeightPx);
    const int bottom = std::clamp(changed.bottom_px, top, Framebuffer::kHeightPx);
    if (left == right) return;
    const auto width = static_cast<std::size_t>(right - left);
    for (int y = top; y < bottom; ++y) {
        // Most rows of a region are as shown already (the black between lines of text): one
        // comparison of the whole row finds them.
        if (std::memcmp(frame.row(y).data() + left, shownRow(y) + left, width) != 0) {
            takeRow(frame, y, left, right);
        }
    }
}

// Copies the pixels of the row from left to right into the shown frame and notes the chunks
// among them that differ from the shown ones.
void FramePresenter::takeRow(const Framebuffer& frame, int y_px, int left_px, int right_px) {
    const std::uint8_t* in = frame.row(y_px).data();
    std::uint8_t* shown = shownRow(y_px);
    // Noted in a copy of the row's bits, which stays in registers, and stored once.
    ChunkMask mask = changed_[static_cast<std::size_t>(y_px)];
    const auto note = [&mask](int chunk, bool differs) {
        mask[static_cast<std::size_t>(chunk / kChunkMaskBits)] |= std::uint64_t{differs}
                                                                  << (chunk % kChunkMaskBits);
    };
    // Chunks the region cuts are compared as far as it goes.
    const int first_whole = (left_px + kChunkPx - 1) / kChunkPx;
    const int end_whole = right_px / kChunkPx;
    const auto compare_part = [&](int from, int to) {
        if (from >= to) return;
        note(from / kChunkPx,
             std::memcmp(in + from, shown + from, static_cast<std::size_t>(to - from)) != 0);
    };
    if (first_whole > end_whole) {
        compare_part(left_px, right_px);
    } else {
        compare_part(left_px, first_whole * kChunkPx);
        compare_part(end_whole * kChunkPx, right_px);
    }
    // Whole chunks without a branch: in a page turn about every other chunk differs, which no
    // branch predictor guesses. Two at a time where the processor compares 16 bytes at once.
    int chunk = first_whole;
#if defined(__SSE2__)
    for (; chunk + 1 < end_whole; chunk += 2) {
        const auto* new_pixels = reinterpret_cast<const __m128i*>(in + chunk * kChunkPx);
        const auto* shown_pixels = reinterpret_cast<const __m128i*>(shown + chunk * kChunkPx);
        const auto equal = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(new_pixels), _mm_loadu_si128(shown_pixels))));
        note(chunk, (equal & 0xFFu) != 0xFFu);
        note(chunk + 1, (equal >> kChunkPx) != 0xFFu);
    }
#endif
    for (; chunk < end_whole; ++chunk) {
        std::uint64_t new_pixels = 0;
        std::uint64_t shown_pixels = 0;
        std::memcpy(&new_pixels, in + chunk * kChunkPx, kChunkPx);
        std::memcpy(&shown_pixels, shown + chunk * kChunkPx, kChunkPx);
        note(chunk, new_pixels != shown_pixels);
    }
    changed_[static_cast<std::size_t>(y_px)] = mask;
    std::memcpy(shown + left_px, in + left_px, static_cast<std::size_t>(right_px - left_px));
}

const std::vector<WindowRect>& FramePresenter::draw(const WindowPixels& window,
                                                    const PixelOfColour& pixel_of_colour) {
    written_.clear();
    if (!fits(window.width_px, window.height_px)) {
        // Drawn by other means, if at all: whatever comes next must draw everything again.
        redraw_all_ = true;
        return written_;
    }
    if (redraw_all_ || !(window == last_window_) || pixel_of_colour != last_pixel_of_colour_) {
        drawWhole(window, pixel_of_colour);
        redraw_all_ = false;
        last_window_ = window;
        last_pixel_of_colour_ = pixel_of_colour;
    } else {
        drawChangedChunks(window, pixel_of_colour);
    }
    forgetChanges();
    return written_;
}

// The border first, then the picture: each pixel of the window is written once.
void FramePresenter::drawWhole(const WindowPixels& window, const PixelOfColour& pixel_of_colour) {
    const PictureLayout layout = layoutOf(window);
    const int right_px = layout.left_px + layout.width_px;
    const int bottom_px = layout.top_px + layout.height_px;
    const std::uint32_t black = pixel_of_colour[colour::kBlack];
    fill(window, 0, 0, window.width_px, layout.top_px, black);
    fill(window, 0, bottom_px, window.width_px, window.height_px, black);
    fill(window, 0, layout.top_px, layout.left_px, bottom_px, black);
    fill(window, right_px, layout.top_px, window.width_px, bottom_px, black);
    std::uint8_t* picture = pictureStart(window, layout);
    if (layout.whole_scale == 0) {
        sharp_->draw(shown(), pixel_of_colour, {0, layout.width_px}, {0, layout.height_px}, picture,
                     window.pitch_bytes);
    } else {
        scaleFrame(shown(), pixel_of_colour, layout.whole_scale, picture, window.pitch_bytes);
    }
    written_.push_back({0, 0, window.width_px, window.height_px});
}

void FramePresenter::drawChangedChunks(const WindowPixels& window,
                                       const PixelOfColour& pixel_of_colour) {
    convertChangedChunks(window, pixel_of_colour);
    sendWideOnesAsWholeRows(window.width_px);
}

// A rectangle across most of the window goes out as whole rows of it. Whole rows are one block
// of the window's memory, which the X server copies in one plain copy; a narrower rectangle
// costs it a copy through a scratch picture, 1.8 times the time for each byte (measured on
// Xvfb, the pixels not in the cache). Whole rows that meet or overlap go out as one rectangle,
// and a rectangle inside them goes with them.
void FramePresenter::sendWideOnesAsWholeRows(int window_width_px) {
    const auto whole_rows = [window_width_px](const WindowRect& rect) {
        return rect.x_px == 0 && rect.width_px == window_width_px;
    };
    for (WindowRect& rect : written_) {
        if (rect.width_px * kWholeRowsShareDenominator >=
            window_width_px * kWholeRowsShareNumerator) {
            rect = {0, rect.y_px, window_width_px, rect.height_px};
        }
    }
    std::sort(written_.begin(), written_.end(), [](const WindowRect& a, const WindowRect& b) {
        return a.y_px != b.y_px ? a.y_px < b.y_px : a.x_px < b.x_px;
    });
    sending_.clear();
    std::size_t band = 0;
    bool in_band = false;
    for (const WindowRect& rect : written_) {
        const bool reached = in_band && rect.y_px <= sending_[band].y_px + sending_[band].height_px;
        if (whole_rows(rect) && reached) {
            const int bottom_px = std::max(sending_[band].y_px + sending_[band].height_px,
                                           rect.y_px + rect.height_px);
            sending_[band].height_px = bottom_px - sending_[band].y_px;
            continue;
        }
        if (reached && rect.y_px + rect.height_px <= sending_[band].y_px + sending_[band].height_px)
            continue;
        sending_.push_back(rect);
        if (whole_rows(rect)) {
            band = sending_.size() - 1;
            in_band = true;
        }
    }
    std::swap(written_, sending_);
}

void FramePresenter::convertChangedChunks(const WindowPixels& window,
                                          const PixelOfColour& pixel_of_colour) {
    const PictureLayout layout = layoutOf(window);
    std::uint8_t* picture = pictureStart(window, layout);
    const std::vector<ChunkRect>& spans = spans_.find(changed_, rectangleCostInChunkRows(layout));
    if (spans.empty()) return;
    if (layout.whole_scale == 0) {
        // Each rectangle whole: between whole-number scales a chunk is no whole number of device
        // pixels, and the rows and columns at its edges mix in its neighbours.
        for (const ChunkRect& span : spans) {
            const SharpScaler::Span columns =
                sharp_->columnsOf(span.first_chunk * kChunkPx, span.end_chunk * kChunkPx);
            const SharpScaler::Span rows = sharp_->rowsOf(span.top_px, span.bottom_px);
            sharp_->draw(shown(), pixel_of_colour, columns, rows, picture, window.pitch_bytes);
            written_.push_back({layout.left_px + columns.first, layout.top_px + rows.first,
                                columns.end - columns.first, rows.end - rows.first});
        }
        return;
    }
    // The changed chunks alone are converted; the rectangles also take the few unchanged ones
    // between them, which the window shows already.
    const int scale = layout.whole_scale;
    scaleChunks(shown(), 0, changed_, pixel_of_colour, scale, picture, window.pitch_bytes);
    for (const ChunkRect& span : spans) {
        written_.push_back({layout.left_px + span.first_chunk * kChunkPx * scale,
                            layout.top_px + span.top_px * scale,
                            (span.end_chunk - span.first_chunk) * kChunkPx * scale,
                            (span.bottom_px - span.top_px) * scale});
    }
}

void FramePresenter::forgetChanges() {
    changed_.fill(ChunkMask{});
}

}  // namespace zelk
