#include "platform/window/sdl_platform.h"

#include <SDL.h>
#include <poll.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>
#include <string_view>

#include "core/errors/fatal_error.h"
#include "core/input/key_mapping.h"
#include "platform/window/sdl_keys.h"
#include "platform/window/sdl_surface.h"
#include "platform/window/wayland_seat.h"
#include "platform/window/x_display.h"
#include "window_icon.h"

// Last: they bring in Xlib, whose X.h defines KeyPress as an event number.
#include <SDL_syswm.h>
#undef KeyPress

namespace zelk {
namespace {

constexpr const char* kWindowTitle = "ZELK Viewer";
// The desktop entry's name, which is also its StartupWMClass.
constexpr const char* kApplicationId = ZELK_APP_ID;
constexpr std::array<const char*, 2> kWindowClassVariables = {"SDL_VIDEO_X11_WMCLASS",
                                                              "SDL_VIDEO_WAYLAND_WMCLASS"};
constexpr int kIconBytesPerPixel = 4;
constexpr int kIconBitsPerPixel = 32;
constexpr const char* kX11Driver = "x11";
constexpr const char* kWaylandDriver = "wayland";
// SDL's own message when one of its allocations failed.
constexpr std::string_view kSdlOutOfMemory = "Out of memory";
// About what opening the display adds to the viewer's address space: SDL's video libraries,
// Xlib's and the window surface (measured: 6 MB before the display opens, 30 MB after).
constexpr std::size_t kDisplayMemoryBytes = std::size_t{16} << 20;
// What closing the display may want: Xlib's allocations on the way are small, and this is well
// above them.
constexpr std::size_t kClosingMemoryBytes = std::size_t{64} << 10;
// The share of the desktop that the window may take at most when it opens.
constexpr int kDesktopShareNumerator = 9;
constexpr int kDesktopShareDenominator = 10;

// Sleeps until the descriptor (if any) is readable, the time is out (none: no limit) or an end
// signal arrives. One that arrives after the look at what was noted leaves the pipe readable.
void sleepUnlessSignalled(const EndSignals& signals, int input_fd, const timespec* time_out) {
    if (signals.endNoted()) return;
    std::array<pollfd, 2> watched{{{signals.wakeFd(), POLLIN, 0}, {input_fd, POLLIN, 0}}};
    ppoll(watched.data(), input_fd >= 0 ? 2 : 1, time_out, nullptr);
}

// Only a display a person sees: without one SDL would settle for its offscreen driver and the
// viewer would run with nobody able to see it. SDL_VIDEODRIVER still overrides this. In a
// Wayland session the compositor itself comes first, so that the window is drawn in its device
// pixels rather than scaled as an X11 client; X11 is taken where it is all there is.
std::string videoDrivers() {
    const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
    // Without a runtime directory there is no Wayland session, and its library would say so
    // on the terminal.
    const bool wayland_session = runtime_dir != nullptr && *runtime_dir != '\0';
    if (!wayland_session || !wayland_seat::compositorOffersSeat()) return kX11Driver;
    const bool wayland_named = wayland_display != nullptr && *wayland_display != '\0';
    return wayland_named ? std::string(kWaylandDriver) + "," + kX11Driver
                         : std::string(kX11Driver) + "," + kWaylandDriver;
}

// Whether this much memory can still be had (the address space may be limited); the probe is
// stored through a volatile pointer, so it is really made.
bool memoryLeft(std::size_t bytes) {
    void* volatile probe = std::malloc(bytes);
    const bool left = probe != nullptr;
    std::free(probe);
    return left;
}

}  // namespace

SdlPlatform::SdlPlatform(PictureScaling scaling)
    : presenter_(scaling), terminal_(stderr, TerminalScreen::Colouring::kPlain) {
    // Without a pipe (no descriptor left) a signal still interrupts a sleep of this thread.
    signals_.install();
}

SdlPlatform::~SdlPlatform() {
    closeDisplay();
    terminal_.finish();
}

void SdlPlatform::recordStartState() {
    // The graphics go to a window, so the terminal keeps its state; only its kind matters.
    terminal_.setColouring(TerminalScreen::colouringFor(stderr));
}

bool SdlPlatform::openDisplay() {
    // The window surface alone, with no renderer: SDL would otherwise back it with OpenGL,
    // which multiplies start time and memory for a 16-colour screen.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, videoDrivers().c_str());
    // The window's class, by which the desktop finds its entry and icon; SDL takes it from the
    // environment when its video starts. One the person set is kept.
    for (const char* variable : kWindowClassVariables) setenv(variable, kApplicationId, 0);
    x_display::installHandlers();
    errno = 0;
    {
        // SDL's own wait (on Wayland) can be ended by a signal only through the quit event its
        // own handlers make, which it installs where it finds the default action. On X11 the
        // viewer waits by itself and keeps its own handlers. Signals are held back meanwhile, so
        // one that comes now waits for the handler that stays, instead of the default action.
        const EndSignals::Held held;
        signals_.lendToLibrary();
        SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "0", SDL_HINT_OVERRIDE);
        sdl_started_ = SDL_Init(SDL_INIT_VIDEO) == 0;
        const char* driver = sdl_started_ ? SDL_GetCurrentVideoDriver() : nullptr;
        sdl_answers_end_signals_ = driver != nullptr && std::string_view(driver) != kX11Driver &&
                                   signals_.libraryTookThem();
        if (sdl_answers_end_signals_) {
            signals_.passHangUpToLibrary();
        } else {
            signals_.takeBack();
        }
    }
    if (!sdl_started_) return failedToOpen();

    SDL_Rect usable{};
    int scale = 1;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        scale =
            FramePresenter::scaleFor(usable.w * kDesktopShareNumerator / kDesktopShareDenominator,
                                     usable.h * kDesktopShareNumerator / kDesktopShareDenominator);
    }
    // X11 gives the window a surface of its own; elsewhere (Wayland) SDL has none, and the
    // picture goes through a renderer, which wants OpenGL from the start rather than a new
    // window for it later. On a scaled desktop the window's size is in the desktop's units, and
    // its pixels are the device's.
    const bool own_surface = std::string_view(SDL_GetCurrentVideoDriver()) == kX11Driver;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (!own_surface) flags |= SDL_WINDOW_OPENGL;
    window_ =
        SDL_CreateWindow(title_.empty() ? kWindowTitle : title_.c_str(), SDL_WINDOWPOS_CENTERED,
                         SDL_WINDOWPOS_CENTERED, Framebuffer::kWidthPx * scale,
                         Framebuffer::kHeightPx * scale, flags);
    if (window_ == nullptr) return failedToOpen();
    SDL_SetWindowMinimumSize(window_, Framebuffer::kWidthPx, Framebuffer::kHeightPx);
    setIcon();

    if (own_surface ? SDL_GetWindowSurface(window_) == nullptr : !texture_.open(window_))
        return failedToOpen();
    SDL_StartTextInput();
    // Off by default in SDL: a folder or archive dropped on the window is taken at the prompt.
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    SDL_SysWMinfo window_system;
    SDL_VERSION(&window_system.version);
    if (SDL_GetWindowWMInfo(window_, &window_system) == SDL_TRUE &&
        window_system.subsystem == SDL_SYSWM_X11) {
        x_display_ = window_system.info.x11.display;
        display_fd_ = ConnectionNumber(x_display_);
        x_display::watch(x_display_, window_system.info.x11.window);
        if (!title_.empty()) x_display::setTitle(title_);
    }
    return true;
}

// The icon of the desktop entry, for the window's title bar and the task switcher (the desktop
// may also find it through the window's class). A window without it is still a window.
void SdlPlatform::setIcon() {
    // SDL reads the pixels only; its surface type just has no const view.
    auto* pixels = const_cast<std::uint8_t*>(windowIconPixels().data());
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        pixels, kWindowIconSizePx, kWindowIconSizePx, kIconBitsPerPixel,
        kWindowIconSizePx * kIconBytesPerPixel, SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
}

// A display that failed to open only because memory ran out is that shortage, error 14, not a
// missing display: SDL says so, or the system does, or memory for a display is not to be had.
bool SdlPlatform::failedToOpen() {
    const bool out_of_memory = errno == ENOMEM ||
                               std::string_view(SDL_GetError()) == kSdlOutOfMemory ||
                               !memoryLeft(kDisplayMemoryBytes);
    closeDisplay();
    if (out_of_memory) throw std::bad_alloc();
    return false;
}

void SdlPlatform::showFrame(const Framebuffer& frame, const FrameRegion& changed) {
    if (window_ == nullptr) return;
    presenter_.takeFrame(frame, changed);
    present();
}

// Brings the window up to date with the shown frame: only what changed since it was last
// drawn is converted and sent, unless the window lost its pixels.
void SdlPlatform::present() {
    if (window_ == nullptr || x_display::loss() != x_display::Loss::kNone) return;
    if (texture_.isOpen()) {
        texture_.present(presenter_, contents_lost_);
        contents_lost_ = false;
        return;
    }
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (target == nullptr) return;
    if (!sdl_surface::takesFrameDirectly(target)) {
        sdl_surface::blitScaled(target, presenter_.shown().data());
        presenter_.redrawAll();
        SDL_UpdateWindowSurface(window_);
        return;
    }
    const std::vector<WindowRect>& written =
        presenter_.draw(sdl_surface::pixelsOf(target), sdl_surface::pixelOfColour(target->format));
    if (written.empty()) return;
    sent_rects_.clear();
    for (const WindowRect& rect : written) {
        sent_rects_.push_back({rect.x_px, rect.y_px, rect.width_px, rect.height_px});
    }
    SDL_UpdateWindowSurfaceRects(window_, sent_rects_.data(), static_cast<int>(sent_rects_.size()));
}

void SdlPlatform::restoreStartState() {
    closeDisplay();
}

void SdlPlatform::writeStartScreen(std::string_view text, ColourIndex colour) {
    terminal_.write(text, colour);
}

void SdlPlatform::showTitle(std::string_view utf8_title) {
    title_ = utf8_title;
    if (window_ == nullptr) return;
    // On X11 SDL would convert the title through the C locale, garbling (and leaking) what is
    // not ASCII: the title is set there directly.
    if (x_display::watching()) {
        x_display::setTitle(title_);
    } else {
        SDL_SetWindowTitle(window_, title_.c_str());
    }
}

KeyPress SdlPlatform::takeKey() {
    throwIfEndRequested();
    pumpEvents();
    throwIfEndRequested();
    return keys_.take();
}

KeyPress SdlPlatform::waitForKey() {
    for (;;) {
        const KeyPress key = takeKey();
        if (!key.empty()) return key;
        waitForInput();
    }
}

LineInput SdlPlatform::waitForLineInput() {
    // Whatever way the wait ends, a later wait takes no drop or paste unless it asks.
    struct Wanted {
        explicit Wanted(SdlPlatform& platform) : platform_(platform) {
            platform_.line_input_wanted_ = true;
        }
        ~Wanted() {
            platform_.line_input_wanted_ = false;
            platform_.dropped_path_.reset();
        }
        Wanted(const Wanted&) = delete;
        Wanted& operator=(const Wanted&) = delete;
        SdlPlatform& platform_;
    } wanted(*this);
    for (;;) {
        const KeyPress key = takeKey();
        if (!key.empty()) return {key, std::nullopt};
        if (dropped_path_) return {KeyPress(), std::move(dropped_path_)};
        waitForInput();
    }
}

// Sleeps until input arrives, with no time-out: nothing in the viewer is due while it waits
// for a key. Every event that had arrived was taken by the last pump; what arrives later
// wakes the sleep, and so do the end signals.
void SdlPlatform::waitForInput() {
    if (window_ == nullptr) {
        sleepUnlessSignalled(signals_, -1, nullptr);
        return;
    }
    if (x_display_ == nullptr) {
        // Wayland: SDL's own wait, which its signal handlers end (see openDisplay) and which
        // wakes for its own key repeat.
        SDL_Event event;
        if (SDL_WaitEvent(&event) == 1) handleEvent(event);
        return;
    }
    // Events can already be off the socket, where a poll would not see them: in Xlib's queue,
    // or in the queue of the library under it, read there while a reply was awaited (drawing a
    // frame waits for one). XPending moves them into Xlib's queue and counts them, and sends
    // what is still buffered for the server. SDL's own queue may hold events a frame made.
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE || XPending(x_display_) > 0) {
        return;
    }
    sleepUnlessSignalled(signals_, display_fd_, nullptr);
}

std::uint64_t SdlPlatform::clockTicks() {
    return clock_.ticks();
}

void SdlPlatform::waitForTickAfter(std::uint64_t tick) {
    pumpEvents();
    throwIfEndRequested();
    while (clockTicks() == tick) {
        const auto left = clock_.untilStartOf(tick + 1);
        if (left > std::chrono::nanoseconds::zero()) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
            const timespec time_out{static_cast<std::time_t>(seconds.count()),
                                    static_cast<long>((left - seconds).count())};
            sleepUnlessSignalled(signals_, -1, &time_out);
        }
        pumpEvents();
        throwIfEndRequested();
    }
}

void SdlPlatform::serveWhileWaiting() {
    throwIfEndRequested();
    pumpEvents();
    throwIfEndRequested();
}

// One read of the display for everything that has arrived; SDL_PollEvent would read it again
// for every event it hands out. On X11 SDL's pump reads the connection over and over even when
// nothing came, as it does after every frame and at every step of the title's slide: a look at
// the connection first (which also sends what is still buffered) saves that.
void SdlPlatform::pumpEvents() {
    if (!sdl_started_) return;
    if (x_display_ == nullptr || XPending(x_display_) > 0) SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        handleEvent(event);
    }
}

void SdlPlatform::handleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            quit_requested_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                quit_requested_ = true;
            } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                       event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                presenter_.redrawAll();
                contents_lost_ = true;
                present();
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            // The renderer's texture lost what it held: all of it goes out again.
            presenter_.redrawAll();
            contents_lost_ = true;
            present();
            break;
        case SDL_KEYDOWN: {
            if (sdl_keys::isAltEnter(event.key.keysym)) {
                if (event.key.repeat == 0) toggleFullScreen();
                break;
            }
            HostKeyDown key_down = sdl_keys::hostKeyDown(event.key.keysym);
            // The text of a key, if it types any, is queued together with its key down.
            SDL_Event text;
            key_down.types_text =
                SDL_PeepEvents(&text, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
                text.type == SDL_TEXTINPUT;
            if (key_down.types_text && keyDownSuppressesText(key_down)) {
                SDL_PeepEvents(&text, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
            }
            if (const auto key = keyPressForKeyDown(key_down)) keys_.put(*key);
            break;
        }
        case SDL_TEXTINPUT:
            for (const KeyPress key : keyPressesForText(event.text.text)) keys_.put(key);
            break;
        case SDL_DROPFILE:
            takeDrop(event.drop.file);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_MIDDLE && line_input_wanted_) paste();
            break;
        default:
            break;
    }
}

// SDL hands over the path it decoded from the drop, the host's bytes, to be freed here. Only
// the first of several dropped at once counts, and only while the line waits for it.
void SdlPlatform::takeDrop(char* file) {
    if (file == nullptr) return;
    if (line_input_wanted_ && !dropped_path_) dropped_path_ = std::string(file);
    SDL_free(file);
}

// The X primary selection (what was last selected anywhere), or the clipboard where nothing is
// selected, typed as keys up to its first line end.
void SdlPlatform::paste() {
    char* text = SDL_GetPrimarySelectionText();
    if (text != nullptr && *text == '\0') {
        SDL_free(text);
        text = SDL_GetClipboardText();
    }
    if (text == nullptr) return;
    for (const KeyPress key : keyPressesForPaste(text)) keys_.put(key);
    SDL_free(text);
}

// Through the window manager, without waiting for it; with none (a bare X server) nothing
// changes. SDL's own switch waits up to a tenth of a second for a window manager, and without one
// it leaves its idea of the window's size and place apart from the window's.
void SdlPlatform::toggleFullScreen() {
    if (x_display::watching()) {
        x_display::toggleFullScreenThroughWindowManager();
        return;
    }
    const bool full_screen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                             SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full_screen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    present();
}

void SdlPlatform::throwIfEndRequested() const {
    // Losing the display ends the session as closing the window does, and memory that Xlib
    // could not get is the shortage it is.
    switch (x_display::loss()) {
        case x_display::Loss::kNone:
            break;
        case x_display::Loss::kOutOfMemory:
            throw std::bad_alloc();
        case x_display::Loss::kConnectionBroken:
        case x_display::Loss::kWindowDestroyed:
            throw EndRequest();
    }
    if (quit_requested_ || signals_.endNoted()) throw EndRequest();
}

// A connection that broke is left alone: the window went with it, and closing it would only call
// into a connection that cannot answer. Closing also calls into Xlib, which aborts when its own
// allocations fail: with memory gone the window is left to the system, which closes it with the
// connection when the process ends.
void SdlPlatform::closeDisplay() {
    const bool memory_left = memoryLeft(kClosingMemoryBytes);
    if (memory_left) x_display::probe();
    const x_display::Loss loss = x_display::loss();
    const bool connection_usable = memory_left && (loss == x_display::Loss::kNone ||
                                                   loss == x_display::Loss::kWindowDestroyed);
    if (connection_usable) {
        texture_.close();
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        if (sdl_started_) {
            // SDL puts the default action back where its own handlers were; held back
            // meanwhile, a signal waits for the viewer's handlers instead.
            const EndSignals::Held held;
            SDL_Quit();
            if (sdl_answers_end_signals_) signals_.takeBack();
        }
    }
    window_ = nullptr;
    sdl_started_ = false;
    sdl_answers_end_signals_ = false;
    x_display_ = nullptr;
    display_fd_ = -1;
    x_display::forget();
    presenter_.redrawAll();
    keys_.clear();
}

}  // namespace zelk
