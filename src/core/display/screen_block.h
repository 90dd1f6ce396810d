#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zelk {

// A captured rectangle of 4-bit pixels. Its stored form, which decides whether it fits the
// caller's buffer, is the one the PC's graphics adapters use: width and height as 16-bit words,
// then for each pixel row four plane rows of ceil(w/8) bytes (colour bit 3, 2, 1, 0), leftmost
// pixel in the most significant bit, bytes packed into words low byte first.
class ScreenBlock {
  public:
    ScreenBlock() = default;
    ScreenBlock(int width_px, int height_px, std::vector<std::uint8_t> colours);

    int widthPx() const { return width_px_; }
    int heightPx() const { return height_px_; }
    std::uint8_t at(int x_px, int y_px) const {
        return colours_[static_cast<std::size_t>(y_px) * static_cast<std::size_t>(width_px_) +
                        static_cast<std::size_t>(x_px)];
    }

    static std::size_t storedSizeBytes(int width_px, int height_px);
    std::size_t storedSizeBytes() const { return storedSizeBytes(width_px_, height_px_); }

    // Writes the stored form into words; error 5 when they cannot hold it. Bytes of the last
    // word past the stored form are left as they were.
    void store(std::span<std::int16_t> words) const;
    // Reads a stored form back; error 5 when the words hold less than their sizes announce.
    static ScreenBlock load(std::span<const std::int16_t> words);

  private:
    int width_px_ = 0;
    int height_px_ = 0;
    std::vector<std::uint8_t> colours_;
};

}  // namespace zelk
