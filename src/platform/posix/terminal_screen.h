#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace zelk {

// The text screen the viewer was started from: the terminal on standard error. Only the
// viewer's own report is written there, in its colour when the stream is a terminal.
class TerminalScreen {
  public:
    enum class Colouring { kPlain, kAnsi };

    TerminalScreen(std::FILE* stream, Colouring colouring)
        : stream_(stream), colouring_(colouring) {}

    // kAnsi when the stream is a terminal, kPlain for a file or a pipe.
    static Colouring colouringFor(std::FILE* stream);

    void setColouring(Colouring colouring) { colouring_ = colouring; }
    // Writes text in a palette colour (0 to 15); "\n" starts a new line.
    void write(std::string_view text, int colour);
    // The terminal's number (0 to 7) for a palette colour's hue, its brightness left out: the
    // terminal's eight colours put red before blue.
    static int ansiColourOf(int colour);

    // Ends the last line, if anything was written, so the shell's prompt starts on a line of its
    // own.
    void finish();

    // What write sends to the terminal for the text: bytes that could act as controls (below
    // 0x20 but the line end, and 0x7F to 0xFF) are replaced, so no text starts an escape sequence.
    static std::string rendered(std::string_view text, int colour, Colouring colouring);

  private:
    std::FILE* stream_ = nullptr;
    Colouring colouring_ = Colouring::kPlain;
    bool line_open_ = false;
};

}  // namespace zelk
