#include "export/png_encoder.h"

#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <bit>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/display/colour.h"

namespace zelk {

namespace {

constexpr int kBitsPerByte = 8;
// Texts longer than this go into the picture compressed.
constexpr std::size_t kCompressFromBytes = 1024;
// Each row of the image data starts with its filter; rows of text compress best unfiltered.
constexpr std::uint8_t kNoFilter = 0;
// Of the compressor's levels, the one the figures chose (docs/performance.md): about as fast as
// its lowest, and smaller than zlib's best for pictures of text.
constexpr int kCompressionLevel = 6;
constexpr png_byte kImageDataChunk[5] = "IDAT";
constexpr png_byte kImageEndChunk[5] = "IEND";

// The picture's colours, the few the frame holds, and the fewest bits a pixel that tells them
// apart: a page of text holds two, black and its ink.
struct Palette {
    std::vector<int> colours;                             // VGA indices in ascending order
    std::array<std::uint8_t, colour::kCount> index_of{};  // a VGA colour's index in the palette
    int bits_per_pixel = 1;
};

void addColour(Palette& palette, int colour) {
    palette.index_of[static_cast<std::size_t>(colour)] =
        static_cast<std::uint8_t>(palette.colours.size());
    palette.colours.push_back(colour);
}

// Every pixel of every page passes through the two loops below: they take eight pixels at a
// time, as the bytes of one 64-bit word.
static_assert(std::endian::native == std::endian::little, "the first pixel is the low byte");
constexpr std::size_t kWordBytes = sizeof(std::uint64_t);
constexpr std::uint64_t kEveryByte = 0x0101010101010101;
constexpr std::uint64_t kLowSevenBits = 0x7F7F7F7F7F7F7F7F;
constexpr std::uint64_t kTopBits = 0x8080808080808080;
constexpr std::uint64_t kColourBits = colour::kMask * kEveryByte;
// Multiplied by the top bits moved down to each byte's lowest, gathers them into the top byte,
// the first pixel's foremost.
constexpr std::uint64_t kGatherBits = 0x8040201008040201;
constexpr int kTopByteShift = 56;
constexpr int kTopBitShift = 7;
static_assert(Framebuffer::kWidthPx % kWordBytes == 0);

std::uint64_t eightPixels(const std::uint8_t* pixels) {
    std::uint64_t word = 0;
    std::memcpy(&word, pixels, kWordBytes);
    return word;
}

// The top bit of each byte set where that byte is zero, and only there.
std::uint64_t zeroBytes(std::uint64_t word) {
    return ~(((word & kLowSevenBits) + kLowSevenBits) | word) & kTopBits;
}

std::uint64_t bytesOf(std::uint8_t colour) {
    return colour * kEveryByte;
}

// Nothing when a pixel is no VGA colour. A page of text holds two colours, told by words; any
// more are counted one by one.
std::optional<Palette> paletteOf(const Framebuffer& frame) {
    const std::span<const std::uint8_t> pixels = frame.pixels();
    const std::uint8_t first = pixels.front();
    std::optional<std::uint8_t> second;
    bool two_at_most = true;
    std::uint64_t all_bits = 0;
    for (std::size_t at = 0; at < pixels.size(); at += kWordBytes) {
        const std::uint64_t word = eightPixels(pixels.data() + at);
        all_bits |= word;
        const std::uint64_t firsts = zeroBytes(word ^ bytesOf(first));
        if (firsts == kTopBits) continue;
        if (!second) {
            const auto byte = std::countr_zero(~firsts & kTopBits) / kBitsPerByte;
            second = pixels[at + static_cast<std::size_t>(byte)];
        }
        two_at_most = two_at_most && (firsts | zeroBytes(word ^ bytesOf(*second))) == kTopBits;
    }
    if ((all_bits & ~kColourBits) != 0) return std::nullopt;
    Palette palette;
    if (two_at_most) {
        addColour(palette, std::min(first, second.value_or(first)));
        if (second) addColour(palette, std::max(first, *second));
        return palette;
    }
    std::array<bool, colour::kCount> present{};
    for (const std::uint8_t pixel : pixels) present[pixel] = true;
    for (int colour = 0; colour < colour::kCount; ++colour) {
        if (present[static_cast<std::size_t>(colour)]) addColour(palette, colour);
    }
    while ((std::size_t{1} << palette.bits_per_pixel) < palette.colours.size()) {
        palette.bits_per_pixel *= 2;
    }
    return palette;
}

// A row of one bit a pixel: 1 where the pixel is the palette's second colour.
void packOneBit(const std::uint8_t* pixels, std::uint8_t second, std::uint8_t* row) {
    for (std::size_t at = 0; at < Framebuffer::kWidthPx; at += kWordBytes) {
        const std::uint64_t seconds = zeroBytes(eightPixels(pixels + at) ^ bytesOf(second));
        *row++ =
            static_cast<std::uint8_t>(((seconds >> kTopBitShift) * kGatherBits) >> kTopByteShift);
    }
}

// The image data as PNG rows before compression: a filter byte, then the pixels packed from
// the byte's top bit down.
std::vector<std::uint8_t> packedRows(const Framebuffer& frame, const Palette& palette) {
    const int bits = palette.bits_per_pixel;
    const int pixels_per_byte = kBitsPerByte / bits;
    const std::size_t row_bytes =
        1 + Framebuffer::kWidthPx / static_cast<std::size_t>(pixels_per_byte);
    std::vector<std::uint8_t> rows(row_bytes * Framebuffer::kHeightPx, 0);
    // One colour alone is index 0 everywhere.
    if (palette.colours.size() == 1) return rows;
    for (int y_px = 0; y_px < Framebuffer::kHeightPx; ++y_px) {
        std::uint8_t* row = rows.data() + static_cast<std::size_t>(y_px) * row_bytes;
        row[0] = kNoFilter;
        const std::uint8_t* pixel = frame.row(y_px).data();
        if (bits == 1) {
            packOneBit(pixel, static_cast<std::uint8_t>(palette.colours.back()), row + 1);
            continue;
        }
        for (std::size_t byte = 1; byte < row_bytes; ++byte) {
            unsigned packed = 0;
            for (int k = 0; k < pixels_per_byte; ++k) {
                packed = packed << bits | palette.index_of[*pixel++];
            }
            row[byte] = static_cast<std::uint8_t>(packed);
        }
    }
    return rows;
}

struct CompressorFree {
    void operator()(libdeflate_compressor* compressor) const {
        libdeflate_free_compressor(compressor);
    }
};

// The image data compressed as the zlib stream the PNG format holds, by libdeflate.
std::string compressedImageData(const std::vector<std::uint8_t>& rows) {
    // Made once: it holds the compressor's tables, a few hundred kilobytes.
    thread_local const std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
        libdeflate_alloc_compressor(kCompressionLevel));
    if (compressor == nullptr) throw std::bad_alloc();
    std::string data(libdeflate_zlib_compress_bound(compressor.get(), rows.size()), '\0');
    const std::size_t written = libdeflate_zlib_compress(compressor.get(), rows.data(), rows.size(),
                                                         data.data(), data.size());
    data.resize(written);
    return data;
}

// No exception may pass through the library's frames: a shortage goes back as its own error.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    try {
        out->append(reinterpret_cast<const char*>(data), length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

// Needed although there is nothing to flush: given a null flush function, libpng falls back to its
// own, which treats the io pointer as a FILE.
void flushNothing(png_structp) {}

// The steps that libpng may leave by jumping back to the setjmp: nothing here owns anything,
// so nothing is skipped on the way out. libpng writes the chunks around the image data, whose
// compressed stream it takes as it stands.
bool writeImage(png_structp png, png_infop info, int bits_per_pixel,
                std::vector<png_color>& palette, std::vector<png_text>& texts,
                const std::string& image_data) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, Framebuffer::kWidthPx, Framebuffer::kHeightPx, bits_per_pixel,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!texts.empty()) png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
    png_write_info(png, info);
    png_write_chunk(png, kImageDataChunk, reinterpret_cast<png_const_bytep>(image_data.data()),
                    image_data.size());
    png_write_chunk(png, kImageEndChunk, nullptr, 0);
    return true;
}

}  // namespace

std::string encodePng(const Framebuffer& frame, const std::vector<PngText>& texts) {
    const std::optional<Palette> palette = paletteOf(frame);
    if (!palette) return {};
    const std::string image_data = compressedImageData(packedRows(frame, *palette));

    std::vector<png_color> colours;
    for (const int colour : palette->colours) {
        const Rgb rgb = kVgaPalette[static_cast<std::size_t>(colour)];
        colours.push_back({rgb.red, rgb.green, rgb.blue});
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
    const bool written =
        writeImage(png, info, palette->bits_per_pixel, colours, chunks, image_data);
    png_destroy_write_struct(&png, &info);
    if (!written) throw std::bad_alloc();
    return out;
}

}  // namespace zelk
