#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string_view>

#include "core/host_wait.h"
#include "core/platform.h"
#include "platform/posix/terminal_screen.h"

struct SDL_Window;
struct SDL_Surface;
struct SDL_Rect;
union SDL_Event;

namespace zelk {

// The host's graphics display: an SDL2 window showing the 640 by 480 screen at a whole-number
// scale, the keyboard as PC key codes, a tick clock on the steady clock, and the terminal the
// viewer was started from as the start screen. Closing the window, SIGINT, SIGTERM and SIGHUP
// end the program the normal way (EndRequest), and so does losing the display: the X server
// gone, the connection killed by another client, the window destroyed by another client.
class SdlPlatform : public Platform {
  public:
    SdlPlatform();
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    void recordStartState() override;
    bool openDisplay() override;
    void showFrame(const Framebuffer& frame, const FrameRegion& changed) override;
    void restoreStartState() override;
    void writeStartScreen(std::string_view text, int colour) override;

    KeyPress takeKey() override;
    KeyPress waitForKey() override;

    std::uint64_t clockTicks() override;
    void waitForTickAfter(std::uint64_t tick) override;

    void serveWhileWaiting() override;

  private:
    using Clock = std::chrono::steady_clock;

    void pumpEvents();
    void waitForInput();
    void handleEvent(const SDL_Event& event);
    void queueKey(KeyPress key);
    void present();
    void blitScaled(SDL_Surface* target, SDL_Rect destination);
    void toggleFullScreen();
    void throwIfEndRequested() const;
    void closeDisplay();
    bool failedToOpen();

    SDL_Window* window_ = nullptr;
    // The last frame shown; the window is redrawn from it when it is resized or uncovered.
    Framebuffer shown_;
    // The X11 connection, watched while the program waits for a key; -1 on other systems.
    int display_fd_ = -1;
    bool sdl_started_ = false;
    bool quit_requested_ = false;
    std::deque<KeyPress> keys_;
    Clock::time_point clock_start_ = Clock::now();
    Clock::time_point last_activity_ = Clock::now();
    Clock::time_point last_pump_ = Clock::now();
    TerminalScreen terminal_;
};

}  // namespace zelk
