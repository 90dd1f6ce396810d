/*
 * Turns pictures of packed pixels into PNG files and back through libpng's simplified interface,
 * and checks a picture against a stored reference. In update mode the reference is simply
 * rewritten. Otherwise a missing reference is created and the check still fails, while an existing
 * one is compared first by size and then pixel by pixel. A mismatch saves the picture as made now
 * next to the report, so that the two can be compared by eye.
 */
#include "support/rgb_picture.h"

#include <png.h>

#include <cstdio>
#include <system_error>

#include "core/display/rgb.h"

namespace zelk::testing {

namespace {

constexpr std::size_t kBytesPerPixel = 3;

// The simplified libpng interface's record, freed on every path out.
class PngRecord {
  public:
    // libpng refuses a record whose version is not set; the other fields must start at zero, which
    // the member's initializer sees to.
    PngRecord() { image_.version = PNG_IMAGE_VERSION; }
    PngRecord(const PngRecord&) = delete;
    PngRecord& operator=(const PngRecord&) = delete;
    ~PngRecord() { png_image_free(&image_); }

    png_image& get() { return image_; }
    // libpng fills this in when a call fails, so it is read straight after the failure.
    std::string message() const { return image_.message; }

  private:
    png_image image_{};
};

::testing::AssertionResult writeOrFail(const RgbPicture& picture,
                                       const std::filesystem::path& path) {
    // An error here needs no report of its own: if the folder is missing, the write below fails
    // and says so.
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    const std::string error = writeRgbPng(picture, path);
    if (!error.empty()) return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess();
}

std::string hex(std::uint32_t rgb) {
    // Six digits and the closing null need 7 bytes. Zeros are kept in front, so 0xFF shows as
    // 0000FF.
    char text[8];
    std::snprintf(text, sizeof text, "%06X", rgb);
    return text;
}

}  // namespace

// Returns an empty string on success and the message otherwise. The picture must hold width times
// height pixels, because libpng reads as many rows as the record's size calls for.
std::string writeRgbPng(const RgbPicture& picture, const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(picture.rgb.size() * kBytesPerPixel);
    for (const std::uint32_t rgb : picture.rgb) {
        const Rgb colour = Rgb::unpacked(rgb);
        bytes.insert(bytes.end(), {colour.red, colour.green, colour.blue});
    }
    PngRecord png;
    png.get().width = static_cast<png_uint_32>(picture.width_px);
    png.get().height = static_cast<png_uint_32>(picture.height_px);
    png.get().format = PNG_FORMAT_RGB;
    // The zeros mean no conversion to 8 bits and rows packed without gaps; the null pointer means
    // no colour map.
    if (!png_image_write_to_file(&png.get(), path.c_str(), 0, bytes.data(), 0, nullptr))
        return "cannot write " + path.string() + ": " + png.message();
    return {};
}

std::optional<RgbPicture> readRgbPng(const std::filesystem::path& path, std::string& error) {
    PngRecord png;
    // Reads only the header, which supplies the width and height needed to size the buffer.
    if (!png_image_begin_read_from_file(&png.get(), path.c_str())) {
        error = "cannot read " + path.string() + ": " + png.message();
        return std::nullopt;
    }
    // Set before the size is computed: libpng then converts whatever the file holds to three bytes
    // a pixel, so a 2x2 picture needs 12 bytes.
    png.get().format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(png.get()));
    if (!png_image_finish_read(&png.get(), nullptr, bytes.data(), 0, nullptr)) {
        error = "cannot decode " + path.string() + ": " + png.message();
        return std::nullopt;
    }
    RgbPicture picture;
    picture.width_px = static_cast<int>(png.get().width);
    picture.height_px = static_cast<int>(png.get().height);
    picture.rgb.reserve(bytes.size() / kBytesPerPixel);
    for (std::size_t at = 0; at + kBytesPerPixel <= bytes.size(); at += kBytesPerPixel) {
        picture.rgb.push_back(Rgb{bytes[at], bytes[at + 1], bytes[at + 2]}.packed());
    }
    return picture;
}

::testing::AssertionResult matchesGoldenPicture(const RgbPicture& picture, std::string_view name,
                                                const GoldenFolders& folders, GoldenMode mode) {
    const std::filesystem::path reference = folders.reference / (std::string(name) + ".png");
    // No comparison takes place in this mode; it succeeds whenever the file could be written.
    if (mode == GoldenMode::kUpdate) return writeOrFail(picture, reference);
    // Fails even when the write went well, so a new picture cannot pass before someone has looked
    // at it. The next run finds the file and compares.
    if (!std::filesystem::exists(reference)) {
        const auto written = writeOrFail(picture, reference);
        if (!written) return written;
        return ::testing::AssertionFailure()
               << "no reference picture; wrote " << reference.string()
               << ": look at it, and commit it if it shows the picture as it should be";
    }
    std::string error;
    const std::optional<RgbPicture> expected = readRgbPng(reference, error);
    if (!expected) return ::testing::AssertionFailure() << error;
    const std::filesystem::path actual = folders.actual / (std::string(name) + "-ACTUAL.png");
    std::error_code ignored;
    // Removes what an earlier failure left, so that a matching run does not leave an outdated
    // picture behind. A file that isn't there is no error.
    std::filesystem::remove(actual, ignored);
    // Must come before the pixel loop, which uses one index for both pictures and so needs them to
    // be the same size.
    if (expected->width_px != picture.width_px || expected->height_px != picture.height_px) {
        const auto written = writeOrFail(picture, actual);
        return ::testing::AssertionFailure()
               << name << " is " << picture.width_px << "x" << picture.height_px << ", "
               << reference.string() << " " << expected->width_px << "x" << expected->height_px
               << (written ? "; the picture as made now is " + actual.string() : "");
    }
    // Means something only once a difference is found; until then it lies one past the last pixel.
    std::size_t first = picture.rgb.size();
    std::size_t differing = 0;
    for (std::size_t i = 0; i < picture.rgb.size(); ++i) {
        if (picture.rgb[i] == expected->rgb[i]) continue;
        if (differing == 0) first = i;
        ++differing;
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    const auto written = writeOrFail(picture, actual);
    const auto width = static_cast<std::size_t>(picture.width_px);
    auto failure = ::testing::AssertionFailure();
    // Pixels lie row by row, so the index splits into column and row: at width 10, index 23 is (3,
    // 2).
    failure << name << " differs from " << reference.string() << " in " << differing
            << " pixels; the first is (" << first % width << ", " << first / width << "): expected "
            << hex(expected->rgb[first]) << ", actual " << hex(picture.rgb[first]) << ". ";
    // If the picture could not be saved, the reason takes the place of its path, and the pixel
    // difference is still reported.
    if (written) {
        failure << "The picture as made now is " << actual.string();
    } else {
        failure << written.message();
    }
    return failure;
}

}  // namespace zelk::testing
