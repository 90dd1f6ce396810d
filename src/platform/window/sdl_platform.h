#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/input/key_buffer.h"
#include "core/ports/host_wait.h"
#include "core/ports/platform.h"
#include "core/ports/tick_clock.h"
#include "platform/posix/end_signals.h"
#include "platform/posix/terminal_screen.h"
#include "platform/window/frame_presenter.h"
#include "platform/window/texture_target.h"

struct SDL_Window;
struct SDL_Rect;
union SDL_Event;
struct _XDisplay;

namespace zelk {

// The viewer in a window of the desktop, with the terminal it was started from as the start
// screen. A wait sleeps until input or an end signal comes, with no timer set, and a frame
// converts and sends only what changed, so that a screen that waits costs nothing.
class SdlPlatform : public Platform {
  public:
    explicit SdlPlatform(PictureScaling scaling = PictureScaling::kSharp);
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    void recordStartState() override;
    bool openDisplay() override;
    void showFrame(const Framebuffer& frame, const FrameRegion& changed) override;
    void restoreStartState() override;
    void writeStartScreen(std::string_view text, ColourIndex colour) override;
    void showTitle(std::string_view utf8_title) override;

    KeyPress takeKey() override;
    KeyPress waitForKey() override;
    LineInput waitForLineInput() override;

    std::uint64_t clockTicks() override;
    void waitForTickAfter(std::uint64_t tick) override;

    void serveWhileWaiting() override;

  private:
    void pumpEvents();
    void waitForInput();
    void handleEvent(const SDL_Event& event);
    void takeDrop(char* file);
    void paste();
    void present();
    void toggleFullScreen();
    void throwIfEndRequested() const;
    void closeDisplay();
    bool failedToOpen();
    void setIcon();

    SDL_Window* window_ = nullptr;
    // The last frame shown; the window is redrawn from it when it is resized or uncovered.
    FramePresenter presenter_;
    std::vector<SDL_Rect> sent_rects_;
    // Where SDL gives the window no surface (Wayland): its picture through a renderer.
    TextureTarget texture_;
    // The window lost what it showed since the last frame (uncovered, resized, reset).
    bool contents_lost_ = false;
    // The X11 connection, watched while the program waits for a key; null on other systems.
    _XDisplay* x_display_ = nullptr;
    int display_fd_ = -1;
    // SDL turns SIGINT and SIGTERM into a quit event only where it finds their default action,
    // and leaves SIGHUP alone: handlers of the viewer's own for all three keep them alike, also
    // while no window is open. The window holds nothing of the terminal's, so any other signal
    // that ends a process takes its default action.
    EndSignals signals_{EndSignals::Holds::kNothing};
    bool sdl_started_ = false;
    // Whether SDL's own handlers answer SIGINT and SIGTERM (where its wait cannot be woken
    // otherwise), until the display closes.
    bool sdl_answers_end_signals_ = false;
    bool quit_requested_ = false;
    KeyBuffer keys_;
    // Set while the prompt's line waits: only then do a drop and a paste count.
    bool line_input_wanted_ = false;
    // The first folder or archive dropped while the line waited.
    std::optional<std::string> dropped_path_;
    // The window's title, kept for a window that opens later.
    std::string title_;
    TickClock clock_;
    TerminalScreen terminal_;
};

}  // namespace zelk
