#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/input/key_press.h"

namespace zelk {

// An answer of the terminal to a question the viewer asked it, told apart from keys so that no
// answer ever reaches a screen as typed text.
struct TerminalReply {
    enum class Kind {
        kDeviceAttributes,  // CSI ? n ; n ... c
        kGraphicsOk,        // the graphics protocol's query answered OK
        kGraphicsError,     // the graphics protocol answered, with an error
        kTextAreaPixels,    // CSI 4 ; height ; width t
        kCellPixels,        // CSI 6 ; height ; width t
        kGraphicsLimit,     // CSI ? 2 ; 0 ; width ; height S: the largest sixel picture
    };
    Kind kind = Kind::kDeviceAttributes;
    // The numbers of the answer, in order (after the 4 or the 6 of a size answer, and the 2 and
    // the 0 of the graphics limit).
    std::vector<int> numbers;

    friend bool operator==(const TerminalReply&, const TerminalReply&) = default;
};

using TerminalInput = std::variant<KeyPress, TerminalReply>;

// Turns the bytes a terminal sends into PC keys and answers: the escape sequences of
// xterm-compatible terminals (cursor and editing keys, function keys, the keypad, modifiers,
// Alt+key as Esc and the key), control characters as their codes, and UTF-8 text as code page
// 437 codes, all through the same mapping the window uses. Sequences and answers that it does
// not know are dropped whole.
//
// A sequence may be split between two reads. Bytes that may begin one are kept back until more
// come, or until the host's wait for more has run out (expire). One longer than any key or answer
// is dropped as it comes, to its end, so none of it becomes keys.
class TerminalInputDecoder {
  public:
    // What is held back, and so how long the host waits for more before calling expire.
    enum class Held {
        kNothing,
        kLoneEscape,  // Esc itself or the start of a sequence: a short wait
        kUnfinished,  // a sequence or a character begun: a longer wait
    };

    // Decodes the bytes, after whatever was held back, appending keys and answers to out.
    void feed(std::string_view bytes, std::vector<TerminalInput>& out);
    Held held() const;
    // The wait ran out: a lone Esc is the Esc key, Esc with one introducer is Alt with that key,
    // and anything else begun is dropped.
    void expire(std::vector<TerminalInput>& out);

    // A sequence or string too long to keep is dropped as it comes, its rest in later reads too.
    enum class Dropping { kNothing, kSequence, kString };

  private:
    // The bytes taken from the front of the input as the rest of what is being dropped.
    std::size_t dropRest(std::string_view bytes);

    std::string held_;
    Dropping dropping_ = Dropping::kNothing;
};

}  // namespace zelk
