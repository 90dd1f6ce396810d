#include "platform/window/texture_target.h"

#include <SDL.h>

#include "core/display/colour.h"

namespace zelk {

namespace {

// Of 8-bit channels, which the presenter needs, and taken by every renderer SDL has.
constexpr Uint32 kTextureFormat = SDL_PIXELFORMAT_ARGB8888;
constexpr std::uint32_t kOpaque = 0xFF000000u;

}  // namespace

bool TextureTarget::open(SDL_Window* window) {
    close();
    // No wait for the display's refresh: a frame is sent only when something changed, and the
    // viewer must not stall in it.
    renderer_ = SDL_CreateRenderer(window, -1, 0);
    if (renderer_ == nullptr) return false;
    for (std::size_t i = 0; i < pixel_of_colour_.size(); ++i) {
        pixel_of_colour_[i] = kOpaque | kVgaPaletteRgb[i];
    }
    return fitOutputSize();
}

void TextureTarget::close() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    texture_ = nullptr;
    renderer_ = nullptr;
    width_px_ = 0;
    height_px_ = 0;
    pixels_.clear();
}

// The texture and the buffer at the size of the renderer's output, in device pixels: on a
// scaled desktop that is the window's size times the desktop's scale.
bool TextureTarget::fitOutputSize() {
    int width_px = 0;
    int height_px = 0;
    if (SDL_GetRendererOutputSize(renderer_, &width_px, &height_px) != 0 || width_px <= 0 ||
        height_px <= 0) {
        return false;
    }
    if (texture_ != nullptr && width_px == width_px_ && height_px == height_px_) return true;
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ =
        SDL_CreateTexture(renderer_, kTextureFormat, SDL_TEXTUREACCESS_STATIC, width_px, height_px);
    if (texture_ == nullptr) return false;
    width_px_ = width_px;
    height_px_ = height_px;
    pixels_.assign(static_cast<std::size_t>(width_px) * static_cast<std::size_t>(height_px), 0);
    return true;
}

void TextureTarget::present(FramePresenter& presenter, bool contents_lost) {
    if (renderer_ == nullptr) return;
    const int old_width_px = width_px_;
    const int old_height_px = height_px_;
    if (!fitOutputSize()) return;
    const bool resized = width_px_ != old_width_px || height_px_ != old_height_px;
    if (resized) presenter.redrawAll();
    const WindowPixels window{reinterpret_cast<std::uint8_t*>(pixels_.data()),
                              static_cast<std::size_t>(width_px_) * sizeof(std::uint32_t),
                              width_px_, height_px_};
    const std::vector<WindowRect>& written = presenter.draw(window, pixel_of_colour_);
    if (written.empty() && !contents_lost && !resized) return;
    for (const WindowRect& rect : written) {
        const SDL_Rect area{rect.x_px, rect.y_px, rect.width_px, rect.height_px};
        const std::size_t first =
            static_cast<std::size_t>(rect.y_px) * static_cast<std::size_t>(width_px_) +
            static_cast<std::size_t>(rect.x_px);
        SDL_UpdateTexture(texture_, &area, pixels_.data() + first,
                          static_cast<int>(window.pitch_bytes));
    }
    // The renderer's frame is drawn anew each time: the whole texture, one to one.
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

}  // namespace zelk
