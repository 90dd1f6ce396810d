#include "platform/posix/terminal_screen.h"

#include <unistd.h>

#include <array>

namespace zelk {
namespace {

constexpr char kLineEnd = '\n';
constexpr char kReplacement = '?';
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kFirstUnsafe = 0x7F;

// Palette indices in the order of the terminal's eight colours (ANSI puts red before blue).
constexpr std::array<int, 8> kAnsiColourOfPalette = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kAnsiForeground = 30;
constexpr int kAnsiBrightForeground = 90;
constexpr int kPaletteBright = 8;
constexpr std::string_view kAnsiReset = "\x1b[0m";

}  // namespace

TerminalScreen::Colouring TerminalScreen::colouringFor(std::FILE* stream) {
    return isatty(fileno(stream)) == 1 ? Colouring::kAnsi : Colouring::kPlain;
}

int TerminalScreen::ansiColourOf(int colour) {
    return kAnsiColourOfPalette[static_cast<std::size_t>((colour & 15) % kPaletteBright)];
}

std::string TerminalScreen::rendered(std::string_view text, int colour, Colouring colouring) {
    std::string safe;
    safe.reserve(text.size());
    bool has_visible = false;
    for (const char byte : text) {
        const auto code = static_cast<unsigned char>(byte);
        if (byte == kLineEnd) {
            safe += kLineEnd;
        } else if (code < kFirstPrintable || code >= kFirstUnsafe) {
            safe += kReplacement;
            has_visible = true;
        } else {
            safe += byte;
            has_visible = true;
        }
    }
    if (colouring == Colouring::kPlain || !has_visible) return safe;
    const int index = colour & 15;
    const int base = index >= kPaletteBright ? kAnsiBrightForeground : kAnsiForeground;
    const int ansi = base + ansiColourOf(index);
    // The colour ends before the closing line ends, so the next line starts in the default.
    const std::size_t coloured_end = safe.find_last_not_of(kLineEnd) + 1;
    return "\x1b[" + std::to_string(ansi) + "m" + safe.substr(0, coloured_end) +
           std::string(kAnsiReset) + safe.substr(coloured_end);
}

void TerminalScreen::write(std::string_view text, int colour) {
    if (text.empty() || stream_ == nullptr) return;
    const std::string out = rendered(text, colour, colouring_);
    std::fwrite(out.data(), 1, out.size(), stream_);
    std::fflush(stream_);
    line_open_ = text.back() != kLineEnd;
}

void TerminalScreen::finish() {
    if (!line_open_ || stream_ == nullptr) return;
    std::fputc(kLineEnd, stream_);
    std::fflush(stream_);
    line_open_ = false;
}

}  // namespace zelk
