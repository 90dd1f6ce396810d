/*
 * Converts between the screen's colour indices and PNG files through libpng's simplified
 * interface. Writing stores the indices directly, with a colour map built from the VGA table;
 * reading asks for RGB and looks each colour up in that same table. The ink reader ignores the
 * table and keeps only whether a pixel is black. Each of the three functions holds its own libpng
 * record, and libpng's failures come back as text in the result.
 */
#include "support/png_image.h"

#include <png.h>

#include <array>
#include <cstdint>
#include <vector>

#include "core/display/colour.h"

namespace zelk::testing {

namespace {

constexpr int kBytesPerRgbPixel = 3;

// Searches the table in order; -1 means no entry matches exactly, which readPng turns into an
// error.
int paletteIndex(Rgb colour) {
    for (int index = 0; index < colour::kCount; ++index) {
        if (rgbOf(index) == colour) return index;
    }
    return -1;
}

// The simplified libpng interface keeps its state in this record; it must be freed on every
// path out, also after a failure.
class PngImage {
  public:
    PngImage() {
        // libpng needs the version set and the opaque pointer null before the record is first
        // used.
        image_.version = PNG_IMAGE_VERSION;
        image_.opaque = nullptr;
    }
    // A copy would share the opaque pointer, and both destructors would free it.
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
    // An index past the colour map would have no colour, so the screen is checked before the file
    // is touched.
    for (const std::uint8_t pixel : frame.pixels()) {
        if (pixel >= colour::kCount) return "the screen holds a colour index above 15";
    }
    // Three bytes per entry in the order red, green, blue: index 2 fills bytes 6 to 8.
    std::array<std::uint8_t, colour::kCount * kBytesPerRgbPixel> colour_map{};
    for (int index = 0; index < colour::kCount; ++index) {
        const Rgb entry = rgbOf(index);
        colour_map[static_cast<std::size_t>(index * kBytesPerRgbPixel)] = entry.red;
        colour_map[static_cast<std::size_t>(index * kBytesPerRgbPixel + 1)] = entry.green;
        colour_map[static_cast<std::size_t>(index * kBytesPerRgbPixel + 2)] = entry.blue;
    }
    PngImage png;
    png.get().width = Framebuffer::kWidthPx;
    png.get().height = Framebuffer::kHeightPx;
    png.get().format = PNG_FORMAT_RGB_COLORMAP;
    png.get().colormap_entries = colour::kCount;
    // The 0 asks for no conversion to 8 bits; the row stride equals the width because each pixel
    // is one byte.
    if (!png_image_write_to_file(&png.get(), path.c_str(), 0, frame.pixels().data(),
                                 Framebuffer::kWidthPx, colour_map.data())) {
        return "cannot write " + path.string() + ": " + png.message();
    }
    return {};
}

PngReadResult readPng(const std::filesystem::path& path, int scale) {
    PngImage png;
    if (!png_image_begin_read_from_file(&png.get(), path.c_str()))
        return {std::nullopt, "cannot read " + path.string() + ": " + png.message()};
    const auto width = static_cast<png_uint_32>(Framebuffer::kWidthPx * scale);
    const auto height = static_cast<png_uint_32>(Framebuffer::kHeightPx * scale);
    if (png.get().width != width || png.get().height != height) {
        return {std::nullopt, path.string() + " is " + std::to_string(png.get().width) + "x" +
                                  std::to_string(png.get().height) + ", not " +
                                  std::to_string(width) + "x" + std::to_string(height)};
    }
    // The format must be set between the two read calls: it tells libpng what to convert to, and
    // the buffer size is computed from it.
    png.get().format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(png.get()));
    if (!png_image_finish_read(&png.get(), nullptr, rgb.data(), 0, nullptr))
        return {std::nullopt, "cannot decode " + path.string() + ": " + png.message()};

    // Takes picture coordinates, already scaled. At scale 1, pixel (2, 1) starts at byte (640 + 2)
    // * 3 = 1926.
    const auto colourAt = [&](int x_px, int y_px) {
        const std::size_t at =
            (static_cast<std::size_t>(y_px) * width + static_cast<std::size_t>(x_px)) *
            kBytesPerRgbPixel;
        return paletteIndex({rgb[at], rgb[at + 1], rgb[at + 2]});
    };
    Framebuffer frame;
    for (int y_px = 0; y_px < Framebuffer::kHeightPx; ++y_px) {
        for (int x_px = 0; x_px < Framebuffer::kWidthPx; ++x_px) {
            // The top left pixel gives the square's colour and the loops hold the rest to it. At
            // scale 2, screen pixel (3, 1) covers x 6 to 7, y 2 to 3. An unknown colour fails at
            // the first pixel, so no negative index reaches the cast below.
            const int index = colourAt(x_px * scale, y_px * scale);
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    if (colourAt(x_px * scale + dx, y_px * scale + dy) == index && index >= 0)
                        continue;
                    return {std::nullopt, path.string() + ": pixel (" +
                                              std::to_string(x_px * scale + dx) + ", " +
                                              std::to_string(y_px * scale + dy) +
                                              ") is no VGA colour or not that of its square"};
                }
            }
            frame.set(x_px, y_px, static_cast<std::uint8_t>(index));
        }
    }
    return {frame, {}};
}

InkPicture readInk(const std::filesystem::path& path) {
    PngImage png;
    InkPicture picture;
    if (!png_image_begin_read_from_file(&png.get(), path.c_str())) {
        picture.error = "cannot read " + path.string() + ": " + png.message();
        return picture;
    }
    // Grey gives one byte per pixel, so the buffer has one entry for each pixel, in the row order
    // litAt expects.
    png.get().format = PNG_FORMAT_GRAY;
    std::vector<std::uint8_t> grey(PNG_IMAGE_SIZE(png.get()));
    if (!png_image_finish_read(&png.get(), nullptr, grey.data(), 0, nullptr)) {
        picture.error = "cannot decode " + path.string() + ": " + png.message();
        return picture;
    }
    picture.width_px = static_cast<int>(png.get().width);
    picture.height_px = static_cast<int>(png.get().height);
    picture.lit.reserve(grey.size());
    for (const std::uint8_t level : grey) picture.lit.push_back(level != 0);
    return picture;
}

}  // namespace zelk::testing
