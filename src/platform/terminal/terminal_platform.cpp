#include "platform/terminal/terminal_platform.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "core/errors/fatal_error.h"
#include "platform/terminal/cell_painter.h"
#include "platform/terminal/image_painter.h"
#include "platform/terminal/too_small_notice.h"

namespace zelk {

namespace {

// The run's screen: the alternate screen, the cursor hidden, no wrapping at the right margin
// (a character in the last column never moves the cursor to a new line, let alone scrolls).
constexpr std::string_view kEnterScreen = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
// Back to the terminal's own: modes first, then the normal screen (the settings follow).
constexpr std::string_view kResetModes = "\x1b[0m\x1b[?25h\x1b[?7h";
constexpr std::string_view kLeaveScreen = "\x1b[?1049l";
constexpr std::string_view kClearScreen = "\x1b[0m\x1b[2J";

// A lone Esc is the Esc key once this long has passed without the rest of a sequence; an
// answer or a character begun waits longer, since its bytes come from the terminal itself.
constexpr auto kLoneEscapeWait = std::chrono::milliseconds(50);
constexpr auto kUnfinishedWait = std::chrono::milliseconds(300);
// A terminal that answers nothing gets the cells after this long.
constexpr auto kProbeDeadline = std::chrono::seconds(1);

constexpr std::size_t kReadBytes = 4096;

ColourDepth colourDepthFromEnvironment() {
    const char* colour_term = std::getenv("COLORTERM");
    if (colour_term == nullptr) return ColourDepth::kSixteen;
    const std::string_view value = colour_term;
    return value == "truecolor" || value == "24bit" ? ColourDepth::kTrueColour
                                                    : ColourDepth::kSixteen;
}

termios rawSettings(const termios& start) {
    termios raw = start;
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

int millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

}  // namespace

TerminalPlatform::TerminalPlatform(TerminalMode requested, int input_fd, int output_fd)
    : requested_(requested),
      input_fd_(input_fd),
      output_fd_(output_fd),
      report_(stderr, TerminalScreen::Colouring::kPlain) {}

TerminalPlatform::~TerminalPlatform() {
    leave();
    report_.finish();
}

void TerminalPlatform::recordStartState() {
    report_.setColouring(TerminalScreen::colouringFor(stderr));
    recorded_ = isatty(input_fd_) == 1 && tcgetattr(input_fd_, &start_settings_) == 0;
}

bool TerminalPlatform::openDisplay() {
    if (!recorded_ || isatty(output_fd_) != 1) return false;
    // A wait that no signal could wake would leave the viewer deaf to its end.
    if (!signals_.install()) {
        signals_.uninstall();
        return false;
    }
    signals_.prepareRestore(output_fd_, input_fd_, start_settings_,
                            std::string(kResetModes) + std::string(kLeaveScreen));
    if (!takeTerminal()) return false;

    probe();
    if (mode_ == TerminalMode::kCells) {
        painter_ = std::make_unique<CellPainter>(colourDepthFromEnvironment());
    } else {
        painter_ = std::make_unique<ImagePainter>(mode_ == TerminalMode::kSixel
                                                      ? ImagePainter::Protocol::kSixel
                                                      : ImagePainter::Protocol::kKitty,
                                                  probe_->pictureLimit());
    }
    signals_.prepareRestore(
        output_fd_, input_fd_, start_settings_,
        painter_->leaveModes() + std::string(kResetModes) + std::string(kLeaveScreen));
    send(std::string(kEnterScreen) + painter_->enterModes());
    repaintAll();
    return true;
}

// Asks the terminal what it draws and waits, a bounded time, for the answers. Keys typed
// meanwhile are kept.
void TerminalPlatform::probe() {
    probe_ = std::make_unique<TerminalProbe>(requested_);
    const std::string questions = probe_->questions();
    if (!questions.empty()) {
        probing_ = true;
        send(questions);
        const auto deadline = Clock::now() + kProbeDeadline;
        while (probing_ && !end_requested_ && Clock::now() < deadline) pump(deadline);
        probing_ = false;
    }
    mode_ = probe_->chosen();
}

TerminalGeometry TerminalPlatform::measure() const {
    winsize size{};
    if (ioctl(output_fd_, TIOCGWINSZ, &size) != 0) return {};
    return TerminalGeometry::reported(size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel);
}

// The terminal was resized, continued or first taken: clear it and paint everything again, or
// ask for a larger terminal.
void TerminalPlatform::repaintAll() {
    if (!entered_ || !painter_) return;
    geometry_ = probe_->completed(measure());
    painter_->restart(geometry_);
    fits_ = painter_->fits(geometry_);
    std::string out = painter_->leaveModes() + std::string(kClearScreen) + painter_->enterModes();
    if (!fits_) out += TooSmallNotice::shown(painter_->tooSmallMessage(geometry_), geometry_);
    send(out);
    if (fits_) send(painter_->repaint());
}

void TerminalPlatform::showFrame(const Framebuffer& frame, const FrameRegion& changed) {
    if (!painter_) return;
    if (!entered_ || !fits_) {
        painter_->keep(frame, changed);
        return;
    }
    send(painter_->paint(frame, changed));
}

// With the bytes and settings prepared for a signal's end, which need no heap: the error stop
// may be reporting that memory ran out.
void TerminalPlatform::leave() {
    if (!entered_) return;
    signals_.putTerminalBack();
    entered_ = false;
}

// Armed first: a signal that comes while the settings change still finds them put back.
bool TerminalPlatform::takeTerminal() {
    signals_.armRestore(true);
    const termios raw = rawSettings(start_settings_);
    if (tcsetattr(input_fd_, TCSAFLUSH, &raw) != 0) {
        signals_.armRestore(false);
        return false;
    }
    entered_ = true;
    return true;
}

// Takes the terminal again after a stop: its settings, the run's screen, and a full picture.
void TerminalPlatform::enter() {
    if (!takeTerminal()) return;
    send(std::string(kEnterScreen) + (painter_ ? painter_->enterModes() : std::string()));
    repaintAll();
}

void TerminalPlatform::restoreStartState() {
    leave();
}

void TerminalPlatform::writeStartScreen(std::string_view text, ColourIndex colour) {
    report_.write(text, colour);
}

KeyPress TerminalPlatform::takeKey() {
    throwIfEndRequested();
    pump(Clock::now());
    throwIfEndRequested();
    return keys_.take();
}

KeyPress TerminalPlatform::waitForKey() {
    for (;;) {
        throwIfEndRequested();
        if (!keys_.empty()) return keys_.take();
        pump(std::nullopt);
    }
}

// The terminal is read meanwhile, so a resize is redrawn and keys typed ahead are kept; an end
// signal ends the wait.
void TerminalPlatform::serveWhileWaiting() {
    throwIfEndRequested();
    pump(Clock::now());
    throwIfEndRequested();
}

std::uint64_t TerminalPlatform::clockTicks() {
    return clock_.ticks();
}

void TerminalPlatform::waitForTickAfter(std::uint64_t tick) {
    const auto next_tick = Clock::now() + clock_.untilStartOf(tick + 1);
    for (;;) {
        throwIfEndRequested();
        if (clockTicks() != tick) return;
        pump(next_tick);
    }
}

void TerminalPlatform::pump(std::optional<Clock::time_point> deadline) {
    std::optional<Clock::time_point> expiry;
    switch (decoder_.held()) {
        case TerminalInputDecoder::Held::kNothing:
            break;
        case TerminalInputDecoder::Held::kLoneEscape:
            expiry = last_input_ + kLoneEscapeWait;
            break;
        case TerminalInputDecoder::Held::kUnfinished:
            expiry = last_input_ + kUnfinishedWait;
            break;
    }
    std::optional<Clock::time_point> wake = deadline;
    if (expiry && (!wake || *expiry < *wake)) wake = expiry;

    std::array<pollfd, 2> watched = {pollfd{input_fd_, POLLIN, 0},
                                     pollfd{signals_.wakeFd(), POLLIN, 0}};
    const int timeout_ms = wake ? millisecondsUntil(*wake) : -1;
    const int ready = poll(watched.data(), watched.size(), timeout_ms);
    if (ready > 0) {
        if ((watched[1].revents & POLLIN) != 0) handleSignals();
        if ((watched[0].revents & POLLIN) != 0) {
            readInput();
        } else if ((watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            // The terminal is gone (the connection closed): nobody is left to read on.
            end_requested_ = true;
        }
    }
    if (expiry && Clock::now() >= *expiry &&
        decoder_.held() != TerminalInputDecoder::Held::kNothing) {
        std::vector<TerminalInput> items;
        decoder_.expire(items);
        handleInput(items);
    }
}

void TerminalPlatform::readInput() {
    std::array<char, kReadBytes> bytes{};
    const ssize_t count = read(input_fd_, bytes.data(), bytes.size());
    if (count > 0) {
        last_input_ = Clock::now();
        std::vector<TerminalInput> items;
        decoder_.feed(std::string_view(bytes.data(), static_cast<std::size_t>(count)), items);
        handleInput(items);
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
        end_requested_ = true;
    }
}

void TerminalPlatform::handleInput(std::vector<TerminalInput>& items) {
    for (const TerminalInput& item : items) {
        if (const auto* key = std::get_if<KeyPress>(&item)) {
            // While the terminal is too small the screen is not seen: a key then acts on nothing.
            if (fits_) keys_.put(*key);
        } else if (probing_ && probe_) {
            // Answers after the probe, or to nobody's question, are dropped.
            if (probe_->take(std::get<TerminalReply>(item))) probing_ = false;
        }
    }
}

void TerminalPlatform::handleSignals() {
    for (const EndSignals::Event event : signals_.take()) {
        switch (event) {
            case EndSignals::Event::kEnd:
                end_requested_ = true;
                break;
            case EndSignals::Event::kStop:
                if (entered_) {
                    leave();
                    EndSignals::stopProcess();
                    enter();
                } else {
                    EndSignals::stopProcess();
                }
                break;
            case EndSignals::Event::kContinue:
                // Whoever had the terminal meanwhile may have changed it: take it again.
                if (entered_) enter();
                break;
            case EndSignals::Event::kResize:
                repaintAll();
                break;
        }
    }
}

void TerminalPlatform::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(output_fd_, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno == EAGAIN) {
            pollfd out{output_fd_, POLLOUT, 0};
            poll(&out, 1, -1);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            // The terminal is gone: there is nothing left to draw on.
            end_requested_ = true;
            return;
        }
    }
}

void TerminalPlatform::throwIfEndRequested() const {
    if (end_requested_) throw EndRequest();
}

}  // namespace zelk
