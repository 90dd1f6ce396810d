/*
 * Holds one frame in a flat array that single-pixel access, row spans and whole-frame spans all
 * share, so a write through any of them shows in the others.
 */
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zelk {

// The 640 by 480 screen as colour indices 0 to 15, one byte a pixel, row after row.
class Framebuffer {
  public:
    static constexpr int kWidthPx = 640;
    static constexpr int kHeightPx = 480;

    std::uint8_t at(int x_px, int y_px) const { return pixels_[index(x_px, y_px)]; }
    void set(int x_px, int y_px, std::uint8_t colour) { pixels_[index(x_px, y_px)] = colour; }
    // The span points into this object and must not outlive it.
    std::span<std::uint8_t, kWidthPx> row(int y_px) {
        return std::span<std::uint8_t, kWidthPx>(&pixels_[index(0, y_px)], kWidthPx);
    }
    std::span<const std::uint8_t, kWidthPx> row(int y_px) const {
        return std::span<const std::uint8_t, kWidthPx>(&pixels_[index(0, y_px)], kWidthPx);
    }
    std::span<const std::uint8_t> pixels() const { return pixels_; }
    std::span<std::uint8_t> pixels() { return pixels_; }
    void fill(std::uint8_t colour) { pixels_.fill(colour); }

    friend bool operator==(const Framebuffer&, const Framebuffer&) = default;

  private:
    static constexpr std::size_t index(int x_px, int y_px) {
        // Pixel (3, 2) is at 2 * 640 + 3 = 1283. Nothing checks the range: x 640 in row 0 lands on
        // the first pixel of row 1.
        return static_cast<std::size_t>(y_px) * kWidthPx + static_cast<std::size_t>(x_px);
    }

    std::array<std::uint8_t, kWidthPx * kHeightPx> pixels_{};
};

}  // namespace zelk
