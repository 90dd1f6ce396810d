// The floor the viewer is measured against: the least an SDL2 program does to show a 1280x960
// window, wait for a key and draw its frame again for each key, until the window is closed or
// the program is asked to end. It draws into SDL's window surface: on X11 the window's own,
// without OpenGL, as the viewer draws there; on Wayland, which gives a window no surface, the
// one SDL makes of a texture through its renderer.
#include <SDL.h>

int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    // The window surface without OpenGL behind it, as the viewer draws on X11.
    if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    SDL_Window* window =
        SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 960, 0);
    if (window == nullptr) return 1;
    // Each key turns the whole window to the other colour, so every key changes the frame.
    bool red = true;
    const auto draw = [window, &red] {
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (surface == nullptr) return;
        SDL_FillRect(surface, nullptr,
                     red ? SDL_MapRGB(surface->format, 0xAA, 0x00, 0x00)
                         : SDL_MapRGB(surface->format, 0x00, 0x00, 0xAA));
        SDL_UpdateWindowSurface(window);
    };
    if (SDL_GetWindowSurface(window) == nullptr) return 1;
    draw();
    SDL_Event event;
    while (SDL_WaitEvent(&event)) {
        if (event.type == SDL_QUIT) break;
        if (event.type == SDL_KEYDOWN) {
            red = !red;
            draw();
        }
        // A frame drawn before the window was mapped is lost: draw it again when shown.
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) draw();
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
