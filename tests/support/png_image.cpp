#include "support/png_image.h"

#include <png.h>

#include <array>
#include <cstdint>
#include <vector>

#include "core/colour.h"

namespace zelk::testing {

namespace {

constexpr int kBytesPerRgbPixel = 3;
constexpr int kRedShift = 16;
constexpr int kGreenShift = 8;
constexpr std::uint32_t kByteMask = 0xFF;

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

Rgb paletteEntry(int index) {
    const std::uint32_t rgb = kVgaPaletteRgb[static_cast<std::size_t>(index)];
    return {static_cast<std::uint8_t>((rgb >> kRedShift) & kByteMask),
            static_cast<std::uint8_t>((rgb >> kGreenShift) & kByteMask),
            static_cast<std::uint8_t>(rgb & kByteMask)};
}

int paletteIndex(Rgb colour) {
    for (int index = 0; index < colour::kCount; ++index) {
        const Rgb entry = paletteEntry(index);
        if (entry.red == colour.red && entry.green == colour.green && entry.blue == colour.blue)
            return index;
    }
    return -1;
}

// The simplified libpng interface keeps its state in this record; it must be freed on every
// path out, also after a failure.
class PngImage {
  public:
    PngImage() {
        image_.version = PNG_IMAGE_VERSION;
        image_.opaque = nullptr;
    }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
    ~PngImage() { png_image_free(&image_); }

    png_image& get() { return image_; }
    std::string message() const { return image_.message; }

  private:
    png_image image_{};
};

}  // namespace

std::string writePng(const Framebuffer& frame, const std::filesystem::path& path) {
    for (const std::uint8_t pixel : frame.pixels()) {
        if (pixel >= colour::kCount) return "the screen holds a colour index above 15";
    }
    std::array<std::uint8_t, colour::kCount * kBytesPerRgbPixel> colour_map{};
    for (int index = 0; index < colour::kCount; ++index) {
        const Rgb entry = paletteEntry(index);
        colour_map[static_cast<std::size_t>(index * kBytesPerRgbPixel)] = entry.red;
        colour_map[static_cast<std::size_t>(index * kBytesPerRgbPixel + 1)] = entry.green;
        colour_map[static_cast<std::size_t>(index * kBytesPerRgbPixel + 2)] = entry.blue;
    }
    PngImage png;
    png.get().width = Framebuffer::kWidthPx;
    png.get().height = Framebuffer::kHeightPx;
    png.get().format = PNG_FORMAT_RGB_COLORMAP;
    png.get().colormap_entries = colour::kCount;
    if (!png_image_write_to_file(&png.get(), path.c_str(), 0, frame.pixels().data(),
                                 Framebuffer::kWidthPx, colour_map.data())) {
        return "cannot write " + path.string() + ": " + png.message();
    }
    return {};
}

PngReadResult readPng(const std::filesystem::path& path) {
    PngImage png;
    if (!png_image_begin_read_from_file(&png.get(), path.c_str()))
        return {std::nullopt, "cannot read " + path.string() + ": " + png.message()};
    if (png.get().width != Framebuffer::kWidthPx || png.get().height != Framebuffer::kHeightPx) {
        return {std::nullopt, path.string() + " is " + std::to_string(png.get().width) + "x" +
                                  std::to_string(png.get().height) + ", not 640x480"};
    }
    png.get().format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(png.get()));
    if (!png_image_finish_read(&png.get(), nullptr, rgb.data(), 0, nullptr))
        return {std::nullopt, "cannot decode " + path.string() + ": " + png.message()};

    Framebuffer frame;
    for (int y_px = 0; y_px < Framebuffer::kHeightPx; ++y_px) {
        for (int x_px = 0; x_px < Framebuffer::kWidthPx; ++x_px) {
            const std::size_t at = (static_cast<std::size_t>(y_px) * Framebuffer::kWidthPx +
                                    static_cast<std::size_t>(x_px)) *
                                   kBytesPerRgbPixel;
            const int index = paletteIndex({rgb[at], rgb[at + 1], rgb[at + 2]});
            if (index < 0) {
                return {std::nullopt, path.string() + ": pixel (" + std::to_string(x_px) + ", " +
                                          std::to_string(y_px) + ") is no VGA colour"};
            }
            frame.set(x_px, y_px, static_cast<std::uint8_t>(index));
        }
    }
    return {frame, {}};
}

}  // namespace zelk::testing
