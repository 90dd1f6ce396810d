#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>
#include <vector>

namespace zelk {

// The signals the window and the terminal answer, answered once for both. A handler only notes
// its signal and writes to a pipe that every sleep watches, so the signal wakes a wait whichever
// thread takes it, and the host acts on it in the program's own flow. A signal that ends the
// process where the host holds the terminal cannot wait for that flow: its handler puts the
// terminal back from bytes and settings prepared beforehand. One host's are installed at a time.
class EndSignals {
  public:
    // What an end by a signal's default action leaves behind unless it is put back first.
    enum class Holds { kNothing, kTheTerminal };
    enum class Event { kEnd, kStop, kContinue, kResize };

    explicit EndSignals(Holds holds) : holds_(holds) {}
    ~EndSignals() { uninstall(); }
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // False when no pipe could be made (no descriptor left): the handlers are in place all the
    // same, and a signal then only interrupts a sleep of the thread it reaches.
    bool install();
    // Puts back the handlers that were there before install.
    void uninstall();

    // Readable once a signal was noted; -1 without a pipe.
    int wakeFd() const;
    // Whether an end signal came since install.
    bool endNoted() const;
    // The signals noted since the last call, in order.
    std::vector<Event> take();

    // What putting the terminal back takes: the bytes to write to its output, the settings to
    // set on it; done by a signal that ends the process only while armed, that is while the
    // terminal is the run's. Preparing anew keeps it armed or not.
    void prepareRestore(int output_fd, int terminal_fd, const termios& settings,
                        std::string_view bytes);
    void armRestore(bool armed);
    // The same from the program's own flow, which then disarms it; unread input is dropped too,
    // so that late answers of the terminal never reach the shell. It needs no heap, as the error
    // stop that reports memory run out has none.
    void putTerminalBack();

    // Stops the process the way SIGTSTP does by default; returns once it is continued.
    static void stopProcess();

    // A library that answers SIGINT and SIGTERM itself only where it finds their default action
    // (SDL, whose own wait nothing else can end): lendToLibrary puts that action back for it to
    // find. If the library took them, passHangUpToLibrary has a hang-up passed on as SIGTERM,
    // so that it ends the library's wait too; takeBack puts the host's handlers back.
    void lendToLibrary();
    bool libraryTookThem() const;
    void passHangUpToLibrary();
    void takeBack();

    // Holds the end signals back for as long as it lives, as while handlers change hands; one
    // that arrives meanwhile is delivered when it ends.
    class Held {
      public:
        Held();
        ~Held();
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

      private:
        sigset_t before_{};
    };

  private:
    Holds holds_;
    bool installed_ = false;
    int wake_read_fd_ = -1;
};

}  // namespace zelk
