#pragma once

#include <string_view>

struct _XDisplay;

// The viewer's X11 connection as Xlib's handlers see it. Xlib reports a broken connection and
// protocol errors to handlers of its own, plain C functions called deep inside Xlib, where
// nothing may be thrown and a handler for a broken connection may not return unless Xlib was
// told it may. So the handlers only note what happened; the window platform looks at the note
// once SDL and Xlib have returned, and ends the session from its own frames.
namespace zelk::x_display {

enum class Loss {
    kNone,
    // The server went away or another client killed the connection.
    kConnectionBroken,
    // Another client destroyed the window; the connection itself still works.
    kWindowDestroyed,
    // Xlib could not allocate what it needed and gave the connection up.
    kOutOfMemory,
};

// Installed before the display is opened, so that no way of losing it reaches Xlib's own
// handlers, which print a message and exit with status 1.
void installHandlers();
// The connection and window of the session: Xlib may return to its caller when this connection
// breaks. Any other connection that breaks (SDL keeps a second one) ends the process at once, as
// the note would: the normal end, or error 14 when memory ran out, or error 5 while the display
// is still being opened.
void watch(_XDisplay* display, unsigned long window);
void forget();

Loss loss();
bool watching();
// One round trip, so a server that has gone away is noticed before the window is closed.
void probe();

// Names the window in UTF-8, for the window manager (_NET_WM_NAME) and for older ones
// (WM_NAME). SDL converts a title through the process's locale, which the viewer leaves at
// "C": every character beyond ASCII would be lost or garbled there.
void setTitle(std::string_view utf8_title);

// Asks the window manager to switch the window between full screen and its size; false, with
// nothing changed, when no window manager runs (a bare X server), since then nobody would give
// the window back its size and place.
bool toggleFullScreenThroughWindowManager();

}  // namespace zelk::x_display
