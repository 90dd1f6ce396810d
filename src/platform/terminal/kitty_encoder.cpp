/*
 * Turns frame rows into kitty graphics commands: the rows are scaled up to RGB bytes, compressed,
 * written as base64 and cut into chunks. Both transmit, for the whole frame, and replaceRows, for
 * a band, take that path and differ in the keys put in front. A band is placed in pixels of the
 * scaled image, so replaceRows needs an earlier transmit at the same scale.
 */
#include "platform/terminal/kitty_encoder.h"

#include <zlib.h>

#include <array>
#include <new>
#include <string_view>
#include <vector>

#include "core/display/colour.h"

namespace zelk {

namespace {

constexpr std::string_view kStart = "\x1b_G";
constexpr std::string_view kEnd = "\x1b\\";
constexpr int kBytesPerPixel = 3;
constexpr std::string_view kBase64Digits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Rows [top_px, bottom_px) of the frame at the scale, as RGB bytes.
std::vector<unsigned char> rgbRows(const Framebuffer& frame, int top_px, int bottom_px, int scale) {
    const auto width_px = static_cast<std::size_t>(Framebuffer::kWidthPx * scale);
    std::vector<unsigned char> rgb;
    rgb.reserve(width_px * static_cast<std::size_t>((bottom_px - top_px) * scale) * kBytesPerPixel);
    // One scaled row, overwritten in full for each frame row, so it needs no clearing. At scale 2
    // a pixel takes 6 bytes here and the finished row is added twice.
    std::vector<unsigned char> line(width_px * kBytesPerPixel);
    for (int y = top_px; y < bottom_px; ++y) {
        const auto pixels = frame.row(y);
        std::size_t at = 0;
        for (const std::uint8_t pixel : pixels) {
            const Rgb colour = rgbOf(pixel);
            for (int k = 0; k < scale; ++k) {
                line[at++] = colour.red;
                line[at++] = colour.green;
                line[at++] = colour.blue;
            }
        }
        for (int k = 0; k < scale; ++k) rgb.insert(rgb.end(), line.begin(), line.end());
    }
    return rgb;
}

std::vector<unsigned char> compressed(const std::vector<unsigned char>& data) {
    // The bound is the most the output can take, so compress2 has room for any data and what can
    // still fail is zlib's own memory. On return size holds the bytes really used, and the resize
    // drops the rest.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<unsigned char> out(size);
    // A 16-colour screen compresses well at the fastest level; more effort saves little.
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_SPEED) !=
        Z_OK) {
        throw std::bad_alloc();
    }
    out.resize(size);
    return out;
}

std::string base64(const std::vector<unsigned char>& data) {
    std::string out;
    // Each 3 bytes, and the 1 or 2 left over, become 4 digits: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        const unsigned value = (static_cast<unsigned>(data[i]) << 16) |
                               (static_cast<unsigned>(data[i + 1]) << 8) | data[i + 2];
        out += kBase64Digits[(value >> 18) & 63];
        out += kBase64Digits[(value >> 12) & 63];
        out += kBase64Digits[(value >> 6) & 63];
        out += kBase64Digits[value & 63];
    }
    // One byte left over gives two digits and "==", two bytes give three digits and "=". The
    // single byte 0x4D becomes "TQ==".
    if (i < data.size()) {
        const bool two = i + 1 < data.size();
        const unsigned value = (static_cast<unsigned>(data[i]) << 16) |
                               (two ? static_cast<unsigned>(data[i + 1]) << 8 : 0);
        out += kBase64Digits[(value >> 18) & 63];
        out += kBase64Digits[(value >> 12) & 63];
        out += two ? kBase64Digits[(value >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// The command with its keys in the first chunk; every further chunk says only whether more
// follow.
std::string chunked(const std::string& keys, const std::string& payload) {
    std::string out;
    std::size_t at = 0;
    // The body runs before the test, so even an empty payload sends its keys, in one chunk with
    // m=0.
    do {
        // kChunkBytes is a multiple of 4, so no base64 group is split between chunks. A payload of
        // 5000 goes as 4096 with m=1, then 904 with m=0.
        const std::size_t length = std::min(KittyEncoder::kChunkBytes, payload.size() - at);
        const bool more = at + length < payload.size();
        out += kStart;
        if (at == 0) out += keys + ",";
        out += more ? "m=1;" : "m=0;";
        out.append(payload, at, length);
        out += kEnd;
        at += length;
    } while (at < payload.size());
    return out;
}

// The size is that of the pixels before compression and must match what rgbRows made, 3 bytes each
// (f=24).
std::string sizeKeys(int width_px, int height_px) {
    return "f=24,o=z,s=" + std::to_string(width_px) + ",v=" + std::to_string(height_px);
}

}  // namespace

std::string KittyEncoder::transmit(const Framebuffer& frame, int scale) {
    const std::string payload =
        base64(compressed(rgbRows(frame, 0, Framebuffer::kHeightPx, scale)));
    // q=2: no answer comes back; C=1: the cursor does not move.
    const std::string keys =
        "a=T,i=" + std::to_string(kImageId) + ",p=" + std::to_string(kPlacementId) + ",q=2,C=1," +
        sizeKeys(Framebuffer::kWidthPx * scale, Framebuffer::kHeightPx * scale);
    return chunked(keys, payload);
}

// Rows 100 to 130 at scale 2 go out with y=200 and v=60.
std::string KittyEncoder::replaceRows(const Framebuffer& frame, int top_px, int bottom_px,
                                      int scale) {
    const std::string payload = base64(compressed(rgbRows(frame, top_px, bottom_px, scale)));
    // Frame 1 of the image edited in place: the band's data goes at its own rows.
    const std::string keys = "a=f,r=1,i=" + std::to_string(kImageId) +
                             ",q=2,x=0,y=" + std::to_string(top_px * scale) + "," +
                             sizeKeys(Framebuffer::kWidthPx * scale, (bottom_px - top_px) * scale);
    return chunked(keys, payload);
}

}  // namespace zelk
