#include "platform/window/sdl_platform.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <thread>

#include "core/colour.h"
#include "core/fatal_error.h"
#include "core/key_mapping.h"
#include "core/tick_clock.h"
#include "platform/window/frame_scaler.h"
#include "platform/window/x_display.h"

// Last: they bring in Xlib, whose X.h defines KeyPress as an event number.
#include <SDL_syswm.h>
#undef KeyPress

namespace zelk {
namespace {

constexpr const char* kWindowTitle = "ZELK Viewer";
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

// A program that waits for a key polls in a loop: after this long without a key or a new
// frame the poll may sleep, for at most kLongestIdleWait, until input arrives.
constexpr auto kIdleAfter = std::chrono::milliseconds(20);
constexpr int kLongestIdleWaitMs = 10;
constexpr auto kLongestWithoutPump = std::chrono::milliseconds(100);

// Keys beyond this many unread ones are dropped, as a full PC keyboard buffer does.
constexpr std::size_t kKeyQueueCapacity = 256;

// The signals that ask the program to end. SDL turns SIGINT and SIGTERM into a quit event only
// when their handlers are the default ones and leaves SIGHUP alone; one handler of our own for
// all three keeps them alike, also while no window is open.
constexpr std::array<int, 3> kEndSignals = {SIGINT, SIGTERM, SIGHUP};
volatile std::sig_atomic_t g_end_signal = 0;
std::array<struct sigaction, kEndSignals.size()> g_previous_actions{};

extern "C" void noteEndSignal(int) {
    g_end_signal = 1;
}

void installSignalHandlers() {
    for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
        struct sigaction action {};
        action.sa_handler = noteEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(kEndSignals[i], &action, &g_previous_actions[i]);
    }
}

void restoreSignalHandlers() {
    for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
        sigaction(kEndSignals[i], &g_previous_actions[i], nullptr);
    }
}

std::uint32_t mapRgb(const SDL_PixelFormat* format, std::uint32_t rgb) {
    return SDL_MapRGB(format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                      static_cast<Uint8>(rgb));
}

// The largest whole-number scale at which the screen fits the area (never below 1).
int scaleToFit(int width_px, int height_px) {
    const int scale =
        std::min(width_px / Framebuffer::kWidthPx, height_px / Framebuffer::kHeightPx);
    return std::max(1, scale);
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

SdlPlatform::SdlPlatform() : terminal_(stderr, TerminalScreen::Colouring::kPlain) {
    // A signal noted for an earlier platform in this process has been answered already.
    g_end_signal = 0;
    installSignalHandlers();
}

SdlPlatform::~SdlPlatform() {
    closeDisplay();
    terminal_.finish();
    restoreSignalHandlers();
}

void SdlPlatform::recordStartState() {
    // The graphics go to a window, so the terminal keeps its state; only its kind matters.
    terminal_.setColouring(TerminalScreen::colouringFor(stderr));
}

bool SdlPlatform::openDisplay() {
    // The window surface alone, with no renderer: SDL would otherwise back it with OpenGL,
    // which multiplies start time and memory for a 16-colour screen.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Only a display a person sees: without one SDL would settle for its offscreen driver and
    // the viewer would run with nobody able to see it. SDL_VIDEODRIVER still overrides this.
    std::string drivers = kX11Driver;
    const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    // Without a runtime directory there is no Wayland session, and its library would say so
    // on the terminal.
    if (runtime_dir != nullptr && *runtime_dir != '\0')
        drivers += std::string(",") + kWaylandDriver;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    x_display::installHandlers();
    errno = 0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return failedToOpen();
    sdl_started_ = true;

    SDL_Rect usable{};
    int scale = 1;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        scale = scaleToFit(usable.w * kDesktopShareNumerator / kDesktopShareDenominator,
                           usable.h * kDesktopShareNumerator / kDesktopShareDenominator);
    }
    window_ = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               Framebuffer::kWidthPx * scale, Framebuffer::kHeightPx * scale,
                               SDL_WINDOW_RESIZABLE);
    if (window_ == nullptr) return failedToOpen();
    SDL_SetWindowMinimumSize(window_, Framebuffer::kWidthPx, Framebuffer::kHeightPx);

    if (SDL_GetWindowSurface(window_) == nullptr) return failedToOpen();
    SDL_StartTextInput();
    SDL_SysWMinfo window_system;
    SDL_VERSION(&window_system.version);
    if (SDL_GetWindowWMInfo(window_, &window_system) == SDL_TRUE &&
        window_system.subsystem == SDL_SYSWM_X11) {
        display_fd_ = ConnectionNumber(window_system.info.x11.display);
        x_display::watch(window_system.info.x11.display, window_system.info.x11.window);
    }
    return true;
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

void SdlPlatform::showFrame(const Framebuffer& frame, const FrameRegion&) {
    if (window_ == nullptr) return;
    shown_ = frame;
    present();
    last_activity_ = Clock::now();
}

// Draws the last frame into the window at the largest whole-number scale, centred on black.
void SdlPlatform::present() {
    if (window_ == nullptr || x_display::loss() != x_display::Loss::kNone) return;
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (target == nullptr) return;
    const int scale = scaleToFit(target->w, target->h);
    const int width_px = Framebuffer::kWidthPx * scale;
    const int height_px = Framebuffer::kHeightPx * scale;
    const int left_px = (target->w - width_px) / 2;
    const int top_px = (target->h - height_px) / 2;
    const SDL_Rect picture{left_px, top_px, width_px, height_px};
    fillAround(target, picture);

    const bool direct = target->format->BytesPerPixel == sizeof(std::uint32_t) && left_px >= 0 &&
                        top_px >= 0 && !SDL_MUSTLOCK(target);
    if (direct) {
        PixelOfColour pixel_of_colour{};
        for (std::size_t i = 0; i < pixel_of_colour.size(); ++i) {
            pixel_of_colour[i] = mapRgb(target->format, kVgaPaletteRgb[i]);
        }
        auto* top_left = static_cast<std::uint8_t*>(target->pixels) +
                         static_cast<std::ptrdiff_t>(top_px) * target->pitch +
                         static_cast<std::ptrdiff_t>(left_px) * target->format->BytesPerPixel;
        scaleFrame(shown_, pixel_of_colour, scale, top_left,
                   static_cast<std::size_t>(target->pitch));
    } else {
        blitScaled(target, picture);
    }
    SDL_UpdateWindowSurface(window_);
}

// Any other window format: let SDL convert and scale an 8-bit view of the frame.
void SdlPlatform::blitScaled(SDL_Surface* target, SDL_Rect destination) {
    SDL_Surface* indexed = SDL_CreateRGBSurfaceWithFormatFrom(
        shown_.pixels().data(), Framebuffer::kWidthPx, Framebuffer::kHeightPx, 8,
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

KeyPress SdlPlatform::takeKey() {
    throwIfEndRequested();
    const bool idle = keys_.empty() && Clock::now() - last_activity_ >= kIdleAfter;
    if (idle && window_ != nullptr) {
        waitForInput();
    } else {
        pumpEvents();
    }
    throwIfEndRequested();
    if (keys_.empty()) return KeyPress{};
    const KeyPress key = keys_.front();
    keys_.pop_front();
    last_activity_ = Clock::now();
    return key;
}

KeyPress SdlPlatform::waitForKey() {
    for (;;) {
        const KeyPress key = takeKey();
        if (!key.empty()) return key;
    }
}

// Nothing has happened for a while: sleep until input arrives, briefly, so a program that
// waits for a key in a loop does not keep a processor busy. On X11 the sleep watches the
// display connection itself: every turn through SDL's own wait reads the connection a dozen
// times, which alone costs more than half a percent of a processor at a hundred turns a second.
void SdlPlatform::waitForInput() {
    if (display_fd_ < 0) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, kLongestIdleWaitMs) == 1) {
            handleEvent(event);
            pumpEvents();
        }
        return;
    }
    // The last pump read every event that had arrived, so anything new shows on the connection;
    // a pump now and then still catches what a call into the display may have read unseen.
    pollfd connection{display_fd_, POLLIN, 0};
    const bool readable = poll(&connection, 1, kLongestIdleWaitMs) > 0;
    if (readable || Clock::now() - last_pump_ >= kLongestWithoutPump) pumpEvents();
}

std::uint64_t SdlPlatform::clockTicks() {
    return tick_clock::ticksIn(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - clock_start_));
}

void SdlPlatform::waitForTickAfter(std::uint64_t tick) {
    pumpEvents();
    throwIfEndRequested();
    while (clockTicks() == tick) {
        std::this_thread::sleep_until(clock_start_ + tick_clock::startOfTick(tick + 1));
        pumpEvents();
        throwIfEndRequested();
    }
}

void SdlPlatform::serveWhileWaiting() {
    throwIfEndRequested();
    pumpEvents();
    throwIfEndRequested();
}

void SdlPlatform::pumpEvents() {
    if (!sdl_started_) return;
    last_pump_ = Clock::now();
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) handleEvent(event);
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
                present();
            }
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
        default:
            break;
    }
}

void SdlPlatform::queueKey(KeyPress key) {
    if (keys_.size() < kKeyQueueCapacity) keys_.push_back(key);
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
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        if (sdl_started_) SDL_Quit();
    }
    window_ = nullptr;
    sdl_started_ = false;
    display_fd_ = -1;
    x_display::forget();
    keys_.clear();
}

}  // namespace zelk
