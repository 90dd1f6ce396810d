#include "export/png_encoder.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdint>
#include <new>

#include "core/display/colour.h"

namespace zelk {

namespace {

constexpr int kBitsPerPixel = 4;
constexpr int kPixelsPerByte = 8 / kBitsPerPixel;
constexpr std::size_t kRowBytes = Framebuffer::kWidthPx / kPixelsPerByte;
// Texts longer than this go into the picture compressed.
constexpr std::size_t kCompressFromBytes = 1024;

// No exception may pass through the library's frames: a shortage goes back as its own error.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    try {
        out->append(reinterpret_cast<const char*>(data), length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void flushNothing(png_structp) {}

// The steps that libpng may leave by jumping back to the setjmp: nothing here owns anything,
// so nothing is skipped on the way out.
bool writeImage(png_structp png, png_infop info, std::array<png_color, colour::kCount>& palette,
                std::vector<png_text>& texts, std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, Framebuffer::kWidthPx, Framebuffer::kHeightPx, kBitsPerPixel,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette.data(), colour::kCount);
    if (!texts.empty()) png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    return true;
}

}  // namespace

std::string encodePng(const Framebuffer& frame, const std::vector<PngText>& texts) {
    std::vector<std::uint8_t> packed(kRowBytes * Framebuffer::kHeightPx);
    for (int y_px = 0; y_px < Framebuffer::kHeightPx; ++y_px) {
        const auto row = frame.row(y_px);
        for (std::size_t x = 0; x < row.size(); x += kPixelsPerByte) {
            if (row[x] >= colour::kCount || row[x + 1] >= colour::kCount) return {};
            packed[static_cast<std::size_t>(y_px) * kRowBytes + x / kPixelsPerByte] =
                static_cast<std::uint8_t>(row[x] << kBitsPerPixel | row[x + 1]);
        }
    }
    std::vector<png_bytep> rows(Framebuffer::kHeightPx);
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = packed.data() + y * kRowBytes;

    std::array<png_color, colour::kCount> palette{};
    for (std::size_t index = 0; index < palette.size(); ++index) {
        const Rgb rgb = kVgaPalette[index];
        palette[index] = {rgb.red, rgb.green, rgb.blue};
    }

    // libpng takes the texts through pointers to writable characters; these copies stay put
    // until the picture is written.
    std::vector<std::string> keywords;
    std::vector<std::string> values;
    keywords.reserve(texts.size());
    values.reserve(texts.size());
    std::vector<png_text> chunks(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        keywords.push_back(texts[i].keyword);
        values.push_back(texts[i].text);
        chunks[i].compression = values[i].size() >= kCompressFromBytes ? PNG_ITXT_COMPRESSION_zTXt
                                                                       : PNG_ITXT_COMPRESSION_NONE;
        chunks[i].key = keywords[i].data();
        chunks[i].text = values[i].data();
        chunks[i].itxt_length = values[i].size();
    }

    // The picture is known to be a valid one by now: the library can fail only for want of
    // memory, its own or the output's.
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) throw std::bad_alloc();
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        throw std::bad_alloc();
    }
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    const bool written = writeImage(png, info, palette, chunks, rows);
    png_destroy_write_struct(&png, &info);
    if (!written) throw std::bad_alloc();
    return out;
}

}  // namespace zelk
