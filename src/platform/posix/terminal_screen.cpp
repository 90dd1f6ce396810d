/*
 * Turns text into bytes for a terminal stream, with or without ANSI colour. One template does the
 * rendering and passes each piece to a sink: write's sink goes to the stream, rendered's sink
 * appends to a string, so both give the same bytes. The write method also records whether the last
 * line is still open, and finish relies on that record to close it.
 */
#include "platform/posix/terminal_screen.h"

#include <unistd.h>

#include <array>
#include <cstdio>

#include "core/display/colour.h"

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

// Palette colours 4 and 12 both give 1, since the remainder by 8 drops the brightness.
int TerminalScreen::ansiColourOf(int colour) {
    return kAnsiColourOfPalette[static_cast<std::size_t>((colour & colour::kMask) %
                                                         kPaletteBright)];
}

namespace {

// Works byte by byte, so a two-byte UTF-8 character becomes two question marks and the text keeps
// its length.
char safeByte(char byte) {
    const auto code = static_cast<unsigned char>(byte);
    if (byte == kLineEnd) return byte;
    return code < kFirstPrintable || code >= kFirstUnsafe ? kReplacement : byte;
}

// Hands the rendered text to the sink in pieces, without the heap: the error stop may be
// reporting that memory ran out.
template <typename Sink>
void render(std::string_view text, int colour, TerminalScreen::Colouring colouring, Sink&& sink) {
    // The colour ends before the closing line ends, so the next line starts in the default.
    const std::size_t last_visible = text.find_last_not_of(kLineEnd);
    // Text that is empty or holds only line ends has no visible byte and gets no colour sequences
    // at all.
    const bool coloured =
        colouring == TerminalScreen::Colouring::kAnsi && last_visible != std::string_view::npos;
    // For "ab\n" this is 2, the index of the line end, so the reset goes out just before it.
    const std::size_t coloured_end = coloured ? last_visible + 1 : 0;
    if (coloured) {
        const int index = colour & colour::kMask;
        const int base = index >= kPaletteBright ? kAnsiBrightForeground : kAnsiForeground;
        // Palette colour 12 gives 90 + 1 = 91, and colour 4 gives 30 + 1 = 31.
        const int ansi =
            base + kAnsiColourOfPalette[static_cast<std::size_t>(index % kPaletteBright)];
        std::array<char, 16> start{};
        const int length = std::snprintf(start.data(), start.size(), "\x1b[%dm", ansi);
        sink(std::string_view(start.data(), static_cast<std::size_t>(length)));
    }
    std::array<char, 256> chunk{};
    std::size_t used = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (coloured && i == coloured_end) {
            // The bytes collected so far must leave before the reset, or they would appear after
            // it and lose their colour.
            sink(std::string_view(chunk.data(), used));
            used = 0;
            sink(kAnsiReset);
        }
        chunk[used++] = safeByte(text[i]);
        if (used == chunk.size()) {
            sink(std::string_view(chunk.data(), used));
            used = 0;
        }
    }
    sink(std::string_view(chunk.data(), used));
    // Without a closing line end the loop never reaches coloured_end, so the reset is sent here,
    // after the last bytes.
    if (coloured && coloured_end == text.size()) sink(kAnsiReset);
}

}  // namespace

std::string TerminalScreen::rendered(std::string_view text, int colour, Colouring colouring) {
    std::string out;
    render(text, colour, colouring, [&out](std::string_view piece) { out += piece; });
    return out;
}

void TerminalScreen::write(std::string_view text, int colour) {
    // Returning early on empty text keeps line_open_ as it was and makes the call to back() below
    // valid.
    if (text.empty() || stream_ == nullptr) return;
    render(text, colour, colouring_, [this](std::string_view piece) {
        if (!piece.empty()) std::fwrite(piece.data(), 1, piece.size(), stream_);
    });
    std::fflush(stream_);
    line_open_ = text.back() != kLineEnd;
}

void TerminalScreen::finish() {
    if (!line_open_ || stream_ == nullptr) return;
    std::fputc(kLineEnd, stream_);
    std::fflush(stream_);
    // A second call then adds no further line end.
    line_open_ = false;
}

}  // namespace zelk
