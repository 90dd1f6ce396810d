#include "platform/window/sdl_platform.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <thread>

#include "core/colour.h"
#include "core/fatal_error.h"
#include "core/key_mapping.h"
#include "core/tick_clock.h"
#include "platform/posix/stop_request.h"
#include "platform/window/frame_scaler.h"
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
constexpr std::size_t kClosingMemoryBytes = std::size_t{64} << 10;
// The share of the desktop that the window may take at most when it opens.
constexpr int kDesktopShareNumerator = 9;
constexpr int kDesktopShareDenominator = 10;

// Keys beyond this many unread ones are dropped, as a full PC keyboard buffer does.
constexpr std::size_t kKeyQueueCapacity = 256;

// The signals that ask the program to end. SDL turns SIGINT and SIGTERM into a quit event only
// when their handlers are the default ones and leaves SIGHUP alone; one handler of our own for
// all three keeps them alike, also while no window is open. Only where SDL's own wait is used
// (see openDisplay) do its handlers answer the first two while the display is open.
constexpr std::array<int, 3> kEndSignals = {SIGINT, SIGTERM, SIGHUP};
// The two that SDL answers with a quit event when it finds their handlers at the default.
constexpr std::array<int, 2> kSdlEndSignals = {SIGINT, SIGTERM};
volatile std::sig_atomic_t g_end_signal = 0;
// The write end of a pipe whose read end every sleep of the viewer watches: the handler writes
// to it, so a signal wakes the sleep whichever thread of the process it was delivered to, and
// one that arrives after the last look at g_end_signal leaves the pipe readable for the sleep.
volatile std::sig_atomic_t g_wake_fd = -1;
// Set while SDL's own handlers answer SIGINT and SIGTERM: a hang-up then passes itself on as
// SIGTERM, so that SDL's wait ends with a quit event for it too.
volatile std::sig_atomic_t g_hang_up_as_terminate = 0;
std::array<struct sigaction, kEndSignals.size()> g_previous_actions{};

extern "C" void noteEndSignal(int signal_number) {
    const int saved_errno = errno;
    g_end_signal = 1;
    requestStop();
    const int wake_fd = g_wake_fd;
    if (wake_fd >= 0) {
        const char byte = 0;
        // Should the pipe be full, it is readable already, which is all a wake-up needs.
        [[maybe_unused]] const ssize_t written = write(wake_fd, &byte, 1);
    }
    if (signal_number == SIGHUP && g_hang_up_as_terminate != 0) std::raise(SIGTERM);
    errno = saved_errno;
}

struct sigaction endSignalAction() {
    struct sigaction action {};
    action.sa_handler = noteEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return action;
}

void installSignalHandlers() {
    const struct sigaction action = endSignalAction();
    for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
        sigaction(kEndSignals[i], &action, &g_previous_actions[i]);
    }
}

void installOwnHandlersInsteadOfSdls() {
    const struct sigaction action = endSignalAction();
    for (const int signal_number : kSdlEndSignals) sigaction(signal_number, &action, nullptr);
    g_hang_up_as_terminate = 0;
}

void restoreSignalHandlers() {
    for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
        sigaction(kEndSignals[i], &g_previous_actions[i], nullptr);
    }
}

sigset_t endSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : kEndSignals) sigaddset(&set, signal_number);
    return set;
}

// Holds the end signals back for as long as it lives; one that arrives meanwhile is delivered
// when it ends.
class EndSignalsHeld {
  public:
    EndSignalsHeld() {
        const sigset_t held = endSignalSet();
        pthread_sigmask(SIG_BLOCK, &held, &before_);
    }
    ~EndSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    EndSignalsHeld(const EndSignalsHeld&) = delete;
    EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

  private:
    sigset_t before_{};
};

// Sleeps until the descriptor (if any) is readable, the time is out (none: no limit) or an end
// signal arrives.
void sleepUnlessSignalled(int wake_fd, int input_fd, const timespec* time_out) {
    if (g_end_signal != 0) return;
    std::array<pollfd, 2> watched{{{wake_fd, POLLIN, 0}, {input_fd, POLLIN, 0}}};
    ppoll(watched.data(), input_fd >= 0 ? 2 : 1, time_out, nullptr);
}

std::uint32_t mapRgb(const SDL_PixelFormat* format, std::uint32_t rgb) {
    return SDL_MapRGB(format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                      static_cast<Uint8>(rgb));
}

// Whether pixels are 32 bits with each colour a byte of its own, in any order: the presenter
// writes such pixels, and mixes colours byte by byte between whole-number scales.
bool hasByteChannels(const SDL_PixelFormat* format) {
    const auto whole_byte = [](std::uint32_t mask) {
        return mask == 0xFFu || mask == 0xFF00u || mask == 0xFF0000u || mask == 0xFF000000u;
    };
    return format->BytesPerPixel == sizeof(std::uint32_t) && whole_byte(format->Rmask) &&
           whole_byte(format->Gmask) && whole_byte(format->Bmask);
}

// Where the picture goes in the window: at the largest whole-number scale, centred.
SDL_Rect pictureIn(const SDL_Surface* target) {
    const int scale = FramePresenter::scaleFor(target->w, target->h);
    const int width_px = Framebuffer::kWidthPx * scale;
    const int height_px = Framebuffer::kHeightPx * scale;
    return {(target->w - width_px) / 2, (target->h - height_px) / 2, width_px, height_px};
}

// Paints black what the picture leaves of the window; the picture covers the rest itself, so
// a frame writes each pixel of the window once.
void fillAround(SDL_Surface* target, const SDL_Rect& picture) {
    const Uint32 black = SDL_MapRGB(target->format, 0, 0, 0);
    const int right = picture.x + picture.w;
    const int bottom = picture.y + picture.h;
    const std::array<SDL_Rect, 4> bands = {{
        {0, 0, target->w, picture.y},
        {0, bottom, target->w, target->h - bottom},
        {0, picture.y, picture.x, picture.h},
        {right, picture.y, target->w - right, picture.h},
    }};
    for (const SDL_Rect& band : bands) {
        if (band.w > 0 && band.h > 0) SDL_FillRect(target, &band, black);
    }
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

// Whether memory for closing the display can still be had: Xlib's allocations on the way are
// small, and this is well above them.
bool memoryLeftForClosing() {
    void* volatile probe = std::malloc(kClosingMemoryBytes);
    const bool left = probe != nullptr;
    std::free(probe);
    return left;
}

// Whether the memory a display needs can still be had (the address space may be limited); the
// probe is stored through a volatile pointer, so it is really made.
bool memoryForADisplayLeft() {
    void* volatile probe = std::malloc(kDisplayMemoryBytes);
    const bool left = probe != nullptr;
    std::free(probe);
    return left;
}

// The window's keys with a PC meaning beyond their text, by their place on the keyboard.
struct ScancodeKey {
    SDL_Scancode scancode;
    HostKey key;
};

constexpr std::array<ScancodeKey, 40> kScancodeKeys = {{
    {SDL_SCANCODE_RETURN, HostKey::kEnter},
    {SDL_SCANCODE_RETURN2, HostKey::kEnter},
    {SDL_SCANCODE_KP_ENTER, HostKey::kKeypadEnter},
    {SDL_SCANCODE_BACKSPACE, HostKey::kBackspace},
    {SDL_SCANCODE_TAB, HostKey::kTab},
    {SDL_SCANCODE_ESCAPE, HostKey::kEscape},
    {SDL_SCANCODE_UP, HostKey::kUp},
    {SDL_SCANCODE_DOWN, HostKey::kDown},
    {SDL_SCANCODE_LEFT, HostKey::kLeft},
    {SDL_SCANCODE_RIGHT, HostKey::kRight},
    {SDL_SCANCODE_HOME, HostKey::kHome},
    {SDL_SCANCODE_END, HostKey::kEnd},
    {SDL_SCANCODE_PAGEUP, HostKey::kPageUp},
    {SDL_SCANCODE_PAGEDOWN, HostKey::kPageDown},
    {SDL_SCANCODE_INSERT, HostKey::kInsert},
    {SDL_SCANCODE_DELETE, HostKey::kDelete},
    {SDL_SCANCODE_F1, HostKey::kF1},
    {SDL_SCANCODE_F2, HostKey::kF2},
    {SDL_SCANCODE_F3, HostKey::kF3},
    {SDL_SCANCODE_F4, HostKey::kF4},
    {SDL_SCANCODE_F5, HostKey::kF5},
    {SDL_SCANCODE_F6, HostKey::kF6},
    {SDL_SCANCODE_F7, HostKey::kF7},
    {SDL_SCANCODE_F8, HostKey::kF8},
    {SDL_SCANCODE_F9, HostKey::kF9},
    {SDL_SCANCODE_F10, HostKey::kF10},
    {SDL_SCANCODE_F11, HostKey::kF11},
    {SDL_SCANCODE_F12, HostKey::kF12},
    {SDL_SCANCODE_PAUSE, HostKey::kPause},
    {SDL_SCANCODE_KP_0, HostKey::kKeypad0},
    {SDL_SCANCODE_KP_1, HostKey::kKeypad1},
    {SDL_SCANCODE_KP_2, HostKey::kKeypad2},
    {SDL_SCANCODE_KP_3, HostKey::kKeypad3},
    {SDL_SCANCODE_KP_4, HostKey::kKeypad4},
    {SDL_SCANCODE_KP_5, HostKey::kKeypad5},
    {SDL_SCANCODE_KP_6, HostKey::kKeypad6},
    {SDL_SCANCODE_KP_7, HostKey::kKeypad7},
    {SDL_SCANCODE_KP_8, HostKey::kKeypad8},
    {SDL_SCANCODE_KP_9, HostKey::kKeypad9},
    {SDL_SCANCODE_KP_PERIOD, HostKey::kKeypadPoint},
}};

HostKey hostKeyForScancode(SDL_Scancode scancode) {
    for (const ScancodeKey& entry : kScancodeKeys) {
        if (entry.scancode == scancode) return entry.key;
    }
    return HostKey::kOther;
}

// Keys without a character are told apart by their place on the keyboard; character keys by
// what the layout puts on them.
HostKeyDown hostKeyDown(const SDL_Keysym& keysym) {
    HostKeyDown key_down;
    const auto mod = static_cast<unsigned>(keysym.mod);
    key_down.modifiers.shift = (mod & KMOD_SHIFT) != 0;
    key_down.modifiers.ctrl = (mod & KMOD_CTRL) != 0;
    key_down.modifiers.left_alt = (mod & KMOD_LALT) != 0;
    key_down.modifiers.right_alt = (mod & (KMOD_RALT | KMOD_MODE)) != 0;
    key_down.key = hostKeyForScancode(keysym.scancode);
    const SDL_Keycode sym = keysym.sym;
    if (key_down.key == HostKey::kOther && sym >= SDLK_SPACE && (sym & SDLK_SCANCODE_MASK) == 0 &&
        sym != SDLK_DELETE) {
        key_down.key = HostKey::kCharacter;
        key_down.character = static_cast<char32_t>(sym);
    }
    return key_down;
}

bool isAltEnter(const SDL_Keysym& keysym) {
    const bool enter =
        keysym.scancode == SDL_SCANCODE_RETURN || keysym.scancode == SDL_SCANCODE_KP_ENTER;
    return enter && (keysym.mod & KMOD_ALT) != 0;
}

}  // namespace

SdlPlatform::SdlPlatform(PictureScaling scaling)
    : presenter_(scaling), terminal_(stderr, TerminalScreen::Colouring::kPlain) {
    // A signal noted for an earlier platform in this process has been answered already.
    g_end_signal = 0;
    clearStopRequest();
    // Without a pipe (no descriptor left) a signal still interrupts a sleep of this thread.
    std::array<int, 2> ends{-1, -1};
    if (pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) == 0) {
        wake_read_fd_ = ends[0];
        wake_write_fd_ = ends[1];
        g_wake_fd = wake_write_fd_;
    }
    installSignalHandlers();
}

SdlPlatform::~SdlPlatform() {
    closeDisplay();
    terminal_.finish();
    restoreSignalHandlers();
    g_wake_fd = -1;
    if (wake_read_fd_ >= 0) close(wake_read_fd_);
    if (wake_write_fd_ >= 0) close(wake_write_fd_);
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
        const EndSignalsHeld held;
        for (const int signal_number : kSdlEndSignals) std::signal(signal_number, SIG_DFL);
        SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "0", SDL_HINT_OVERRIDE);
        sdl_started_ = SDL_Init(SDL_INIT_VIDEO) == 0;
        const char* driver = sdl_started_ ? SDL_GetCurrentVideoDriver() : nullptr;
        struct sigaction terminate_action {};
        sigaction(SIGTERM, nullptr, &terminate_action);
        sdl_answers_end_signals_ = driver != nullptr && std::string_view(driver) != kX11Driver &&
                                   terminate_action.sa_handler != SIG_DFL;
        if (sdl_answers_end_signals_) {
            g_hang_up_as_terminate = 1;
        } else {
            installOwnHandlersInsteadOfSdls();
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
                               !memoryForADisplayLeft();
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
    const bool direct = hasByteChannels(target->format) && !SDL_MUSTLOCK(target) &&
                        FramePresenter::fits(target->w, target->h);
    if (!direct) {
        blitScaled(target);
        presenter_.redrawAll();
        SDL_UpdateWindowSurface(window_);
        return;
    }
    PixelOfColour pixel_of_colour{};
    for (std::size_t i = 0; i < pixel_of_colour.size(); ++i) {
        pixel_of_colour[i] = mapRgb(target->format, kVgaPaletteRgb[i]);
    }
    const WindowPixels pixels{static_cast<std::uint8_t*>(target->pixels),
                              static_cast<std::size_t>(target->pitch), target->w, target->h};
    const std::vector<WindowRect>& written = presenter_.draw(pixels, pixel_of_colour);
    if (written.empty()) return;
    sent_rects_.clear();
    for (const WindowRect& rect : written) {
        sent_rects_.push_back({rect.x_px, rect.y_px, rect.width_px, rect.height_px});
    }
    SDL_UpdateWindowSurfaceRects(window_, sent_rects_.data(), static_cast<int>(sent_rects_.size()));
}

// Any other window format, or a window smaller than the picture: let SDL convert and scale an
// 8-bit view of the whole frame.
void SdlPlatform::blitScaled(SDL_Surface* target) {
    SDL_Rect destination = pictureIn(target);
    fillAround(target, destination);
    // SDL reads the pixels only; its surface type just has no const view.
    auto* shown = const_cast<std::uint8_t*>(presenter_.shown().pixels().data());
    SDL_Surface* indexed =
        SDL_CreateRGBSurfaceWithFormatFrom(shown, Framebuffer::kWidthPx, Framebuffer::kHeightPx, 8,
                                           Framebuffer::kWidthPx, SDL_PIXELFORMAT_INDEX8);
    if (indexed == nullptr) return;
    std::array<SDL_Color, colour::kCount> palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const std::uint32_t rgb = kVgaPaletteRgb[i];
        palette[i] = SDL_Color{static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                               static_cast<Uint8>(rgb), SDL_ALPHA_OPAQUE};
    }
    SDL_SetPaletteColors(indexed->format->palette, palette.data(), 0, colour::kCount);
    SDL_BlitScaled(indexed, nullptr, target, &destination);
    SDL_FreeSurface(indexed);
}

void SdlPlatform::restoreStartState() {
    closeDisplay();
}

void SdlPlatform::writeStartScreen(std::string_view text, int colour) {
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
    if (keys_.empty()) return KeyPress{};
    const KeyPress key = keys_.front();
    keys_.pop_front();
    return key;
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
        sleepUnlessSignalled(wake_read_fd_, -1, nullptr);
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
    sleepUnlessSignalled(wake_read_fd_, display_fd_, nullptr);
}

std::uint64_t SdlPlatform::clockTicks() {
    return tick_clock::ticksIn(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - clock_start_));
}

void SdlPlatform::waitForTickAfter(std::uint64_t tick) {
    pumpEvents();
    throwIfEndRequested();
    while (clockTicks() == tick) {
        const auto left = clock_start_ + tick_clock::startOfTick(tick + 1) - Clock::now();
        if (left > Clock::duration::zero()) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
            const auto nanoseconds =
                std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds);
            const timespec time_out{static_cast<std::time_t>(seconds.count()),
                                    static_cast<long>(nanoseconds.count())};
            sleepUnlessSignalled(wake_read_fd_, -1, &time_out);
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
            if (isAltEnter(event.key.keysym)) {
                if (event.key.repeat == 0) toggleFullScreen();
                break;
            }
            HostKeyDown key_down = hostKeyDown(event.key.keysym);
            // The text of a key, if it types any, is queued together with its key down.
            SDL_Event text;
            key_down.types_text =
                SDL_PeepEvents(&text, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
                text.type == SDL_TEXTINPUT;
            if (key_down.types_text && keyDownSuppressesText(key_down)) {
                SDL_PeepEvents(&text, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
            }
            if (const auto key = keyPressForKeyDown(key_down)) queueKey(*key);
            break;
        }
        case SDL_TEXTINPUT:
            for (const KeyPress key : keyPressesForText(event.text.text)) queueKey(key);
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

void SdlPlatform::queueKey(KeyPress key) {
    if (keys_.size() < kKeyQueueCapacity) keys_.push_back(key);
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
    for (const KeyPress key : keyPressesForPaste(text)) queueKey(key);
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
    if (quit_requested_ || g_end_signal != 0) throw EndRequest();
}

// A connection that broke is left alone: the window went with it, and closing it would only call
// into a connection that cannot answer. Closing also calls into Xlib, which aborts when its own
// allocations fail: with memory gone the window is left to the system, which closes it with the
// connection when the process ends.
void SdlPlatform::closeDisplay() {
    const bool memory_left = memoryLeftForClosing();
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
            const EndSignalsHeld held;
            SDL_Quit();
            if (sdl_answers_end_signals_) installOwnHandlersInsteadOfSdls();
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
