#include "platform/window/sdl_platform.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "core/colour.h"
#include "core/fatal_error.h"
#include "core/key_mapping.h"
#include "core/tick_clock.h"
#include "platform/window/frame_scaler.h"

// Last: they bring in Xlib, whose X.h defines KeyPress as an event number.
#include <SDL_syswm.h>
#include <X11/Xproto.h>
#undef KeyPress

namespace zelk {
namespace {

constexpr const char* kWindowTitle = "ZELK Viewer";
constexpr const char* kX11Driver = "x11";
constexpr const char* kWaylandDriver = "wayland";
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

XErrorHandler g_previous_x_error_handler = nullptr;

// SDL wakes its event loop with an event sent to our window over a second connection; one sent
// as the window goes away comes back as BadWindow, and Xlib's own handler would end the program
// with status 1 after it had already made its normal end. Every other error goes on as before.
extern "C" int ignoreWakeUpsForGoneWindows(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return g_previous_x_error_handler != nullptr ? g_previous_x_error_handler(display, error) : 0;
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

HostKey hostKeyForScancode(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_RETURN:
            return HostKey::kEnter;
        case SDL_SCANCODE_RETURN2:
            return HostKey::kEnter;
        case SDL_SCANCODE_KP_ENTER:
            return HostKey::kKeypadEnter;
        case SDL_SCANCODE_BACKSPACE:
            return HostKey::kBackspace;
        case SDL_SCANCODE_TAB:
            return HostKey::kTab;
        case SDL_SCANCODE_ESCAPE:
            return HostKey::kEscape;
        case SDL_SCANCODE_UP:
            return HostKey::kUp;
        case SDL_SCANCODE_DOWN:
            return HostKey::kDown;
        case SDL_SCANCODE_LEFT:
            return HostKey::kLeft;
        case SDL_SCANCODE_RIGHT:
            return HostKey::kRight;
        case SDL_SCANCODE_HOME:
            return HostKey::kHome;
        case SDL_SCANCODE_END:
            return HostKey::kEnd;
        case SDL_SCANCODE_PAGEUP:
            return HostKey::kPageUp;
        case SDL_SCANCODE_PAGEDOWN:
            return HostKey::kPageDown;
        case SDL_SCANCODE_INSERT:
            return HostKey::kInsert;
        case SDL_SCANCODE_DELETE:
            return HostKey::kDelete;
        case SDL_SCANCODE_F1:
            return HostKey::kF1;
        case SDL_SCANCODE_F2:
            return HostKey::kF2;
        case SDL_SCANCODE_F3:
            return HostKey::kF3;
        case SDL_SCANCODE_F4:
            return HostKey::kF4;
        case SDL_SCANCODE_F5:
            return HostKey::kF5;
        case SDL_SCANCODE_F6:
            return HostKey::kF6;
        case SDL_SCANCODE_F7:
            return HostKey::kF7;
        case SDL_SCANCODE_F8:
            return HostKey::kF8;
        case SDL_SCANCODE_F9:
            return HostKey::kF9;
        case SDL_SCANCODE_F10:
            return HostKey::kF10;
        case SDL_SCANCODE_F11:
            return HostKey::kF11;
        case SDL_SCANCODE_F12:
            return HostKey::kF12;
        case SDL_SCANCODE_PAUSE:
            return HostKey::kPause;
        case SDL_SCANCODE_KP_0:
            return HostKey::kKeypad0;
        case SDL_SCANCODE_KP_1:
            return HostKey::kKeypad1;
        case SDL_SCANCODE_KP_2:
            return HostKey::kKeypad2;
        case SDL_SCANCODE_KP_3:
            return HostKey::kKeypad3;
        case SDL_SCANCODE_KP_4:
            return HostKey::kKeypad4;
        case SDL_SCANCODE_KP_5:
            return HostKey::kKeypad5;
        case SDL_SCANCODE_KP_6:
            return HostKey::kKeypad6;
        case SDL_SCANCODE_KP_7:
            return HostKey::kKeypad7;
        case SDL_SCANCODE_KP_8:
            return HostKey::kKeypad8;
        case SDL_SCANCODE_KP_9:
            return HostKey::kKeypad9;
        case SDL_SCANCODE_KP_PERIOD:
            return HostKey::kKeypadPoint;
        default:
            return HostKey::kOther;
    }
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
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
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
    if (window_ == nullptr) {
        closeDisplay();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, Framebuffer::kWidthPx, Framebuffer::kHeightPx);

    if (SDL_GetWindowSurface(window_) == nullptr) {
        closeDisplay();
        return false;
    }
    SDL_StartTextInput();
    SDL_SysWMinfo window_system;
    SDL_VERSION(&window_system.version);
    if (SDL_GetWindowWMInfo(window_, &window_system) == SDL_TRUE &&
        window_system.subsystem == SDL_SYSWM_X11) {
        display_fd_ = ConnectionNumber(window_system.info.x11.display);
        if (g_previous_x_error_handler == nullptr) {
            g_previous_x_error_handler = XSetErrorHandler(ignoreWakeUpsForGoneWindows);
        }
    }
    return true;
}

void SdlPlatform::showFrame(const Framebuffer& frame, const FrameRegion&) {
    if (window_ == nullptr) return;
    shown_ = frame;
    present();
    last_activity_ = Clock::now();
}

// Draws the last frame into the window at the largest whole-number scale, centred on black.
void SdlPlatform::present() {
    if (window_ == nullptr) return;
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

void SdlPlatform::toggleFullScreen() {
    const bool full_screen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                             SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full_screen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    present();
}

void SdlPlatform::throwIfEndRequested() const {
    if (quit_requested_ || g_end_signal != 0) throw EndRequest();
}

void SdlPlatform::closeDisplay() {
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    display_fd_ = -1;
    if (sdl_started_) {
        SDL_Quit();
        sdl_started_ = false;
    }
    keys_.clear();
}

}  // namespace zelk
