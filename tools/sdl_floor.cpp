// The floor the viewer is measured against: the least an SDL2 program does to show a 1280x960
// window (drawn without OpenGL), wait for a key and draw its frame again for each key, until
// the window is closed or the program is asked to end.
#include <SDL.h>

int main() {
    // The window surface without OpenGL behind it, as the viewer draws.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window =
        SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 960, 0);
    if (window == nullptr) return 1;
    // Each key turns the whole window to the other colour, so every key changes the frame.
    bool red = true;
    const auto draw = [window, &red] {
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        SDL_FillRect(surface, nullptr,
                     red ? SDL_MapRGB(surface->format, 0xAA, 0x00, 0x00)
                         : SDL_MapRGB(surface->format, 0x00, 0x00, 0xAA));
        SDL_UpdateWindowSurface(window);
    };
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
