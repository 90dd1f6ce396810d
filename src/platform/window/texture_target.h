#pragma once

#include <cstdint>
#include <vector>

#include "platform/window/frame_presenter.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace zelk {

// The window's pixels where SDL gives it no surface of its own, as under Wayland: a buffer the
// presenter draws into at the window's size in device pixels, sent to a texture of
// the same size as far as it changed, and copied one to one to the window through SDL's
// renderer, so no scaling by the renderer or the compositor ever smooths a pixel.
class TextureTarget {
  public:
    TextureTarget() = default;
    ~TextureTarget() { close(); }
    TextureTarget(const TextureTarget&) = delete;
    TextureTarget& operator=(const TextureTarget&) = delete;

    // False when the window can have no renderer.
    bool open(SDL_Window* window);
    void close();
    bool isOpen() const { return renderer_ != nullptr; }

    // Brings the window up to date with the presenter's frame. A window that lost its contents
    // (uncovered, or another size) is shown again whole.
    void present(FramePresenter& presenter, bool contents_lost);

  private:
    bool fitOutputSize();

    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int width_px_ = 0;
    int height_px_ = 0;
    std::vector<std::uint32_t> pixels_;
    PixelOfColour pixel_of_colour_{};
};

}  // namespace zelk
