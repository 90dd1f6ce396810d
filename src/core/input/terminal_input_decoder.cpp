#include "core/input/terminal_input_decoder.h"

#include <array>
#include <optional>

#include "core/input/key_mapping.h"
#include "core/text/utf8.h"

namespace zelk {
namespace {

constexpr char kEscape = '\x1b';
constexpr char kDelete = '\x7f';
constexpr char kBell = '\x07';
constexpr char kCsiIntroducer = '[';
constexpr char kSs3Introducer = 'O';
// Introducers of control strings, which end with ST (Esc \) or BEL: DCS, APC, OSC, SOS, PM.
constexpr std::string_view kStringIntroducers = "P_]X^";
constexpr char kApcIntroducer = '_';
constexpr char kStringTerminatorEnd = '\\';
constexpr char kGraphicsReplyMark = 'G';
constexpr std::string_view kGraphicsOk = ";OK";

// Longer sequences come from no key and no answer the viewer asked for: give up on them.
constexpr std::size_t kLongestControlSequence = 64;
constexpr std::size_t kLongestControlString = 4096;

// The modifier parameter of xterm's sequences is 1 plus these bits.
constexpr int kModifierShiftBit = 1;
constexpr int kModifierAltBit = 2;
constexpr int kModifierCtrlBit = 4;

// The first number of the window-size answers, as the question (CSI 14 t, CSI 16 t) asks it.
constexpr int kTextAreaPixelsAnswer = 4;
constexpr int kCellPixelsAnswer = 6;
// XTSMGRAPHICS answers CSI ? item ; status ; values S; the item asked is the sixel picture's
// size, and status 0 means the values follow.
constexpr char kGraphicsAttributesFinal = 'S';
constexpr int kSixelGeometryItem = 2;
constexpr int kGraphicsAnswerSuccess = 0;
constexpr std::size_t kGraphicsGeometryNumbers = 4;  // item, status, width, height

struct TildeKey {
    int number;
    HostKey key;
};

// CSI n ~ in its common forms (xterm, the Linux console, rxvt).
constexpr std::array kTildeKeys = {
    TildeKey{1, HostKey::kHome}, TildeKey{2, HostKey::kInsert}, TildeKey{3, HostKey::kDelete},
    TildeKey{4, HostKey::kEnd},  TildeKey{5, HostKey::kPageUp}, TildeKey{6, HostKey::kPageDown},
    TildeKey{7, HostKey::kHome}, TildeKey{8, HostKey::kEnd},    TildeKey{11, HostKey::kF1},
    TildeKey{12, HostKey::kF2},  TildeKey{13, HostKey::kF3},    TildeKey{14, HostKey::kF4},
    TildeKey{15, HostKey::kF5},  TildeKey{17, HostKey::kF6},    TildeKey{18, HostKey::kF7},
    TildeKey{19, HostKey::kF8},  TildeKey{20, HostKey::kF9},    TildeKey{21, HostKey::kF10},
    TildeKey{23, HostKey::kF11}, TildeKey{24, HostKey::kF12},
};

struct LetterKey {
    char letter;
    HostKey key;
};

// The final letters of CSI and SS3 cursor and function keys.
constexpr std::array kLetterKeys = {
    LetterKey{'A', HostKey::kUp},   LetterKey{'B', HostKey::kDown}, LetterKey{'C', HostKey::kRight},
    LetterKey{'D', HostKey::kLeft}, LetterKey{'H', HostKey::kHome}, LetterKey{'F', HostKey::kEnd},
    LetterKey{'P', HostKey::kF1},   LetterKey{'Q', HostKey::kF2},   LetterKey{'R', HostKey::kF3},
    LetterKey{'S', HostKey::kF4},
};

// The Linux console's F1 to F5: CSI [ A to CSI [ E.
constexpr std::string_view kLinuxFunctionLetters = "ABCDE";

// SS3 keys of the keypad in its application mode: the character the key types.
constexpr std::string_view kKeypadSs3Letters = "pqrstuvwxynkmjo";
constexpr std::string_view kKeypadSs3Characters = "0123456789.+-*/";
constexpr char kKeypadEnterLetter = 'M';

bool isParameterByte(char byte) {
    return byte >= 0x30 && byte <= 0x3F;
}
bool isIntermediateByte(char byte) {
    return byte >= 0x20 && byte <= 0x2F;
}
bool isFinalByte(char byte) {
    return byte >= 0x40 && byte <= 0x7E;
}
bool isPrintableAscii(char byte) {
    return byte >= 0x20 && byte < kDelete;
}

bool isAscii(char byte) {
    return static_cast<unsigned char>(byte) <= kLastAscii;
}

// The numbers of a parameter string such as "1;5" (an empty field counts as 0).
std::vector<int> numbersIn(std::string_view parameters) {
    std::vector<int> numbers;
    int value = 0;
    bool any = false;
    for (const char byte : parameters) {
        if (byte >= '0' && byte <= '9') {
            constexpr int kLargest = 1'000'000;
            if (value < kLargest) value = value * 10 + (byte - '0');
            any = true;
        } else if (byte == ';' || byte == ':') {
            numbers.push_back(value);
            value = 0;
            any = true;
        }
    }
    if (any) numbers.push_back(value);
    return numbers;
}

KeyModifiers modifiersFrom(const std::vector<int>& numbers) {
    KeyModifiers modifiers;
    if (numbers.size() < 2 || numbers[1] < 1) return modifiers;
    const int bits = numbers[1] - 1;
    modifiers.shift = (bits & kModifierShiftBit) != 0;
    modifiers.left_alt = (bits & kModifierAltBit) != 0;
    modifiers.ctrl = (bits & kModifierCtrlBit) != 0;
    return modifiers;
}

void addKey(HostKey key, KeyModifiers modifiers, std::vector<TerminalInput>& out) {
    HostKeyDown key_down;
    key_down.key = key;
    key_down.modifiers = modifiers;
    if (const auto pc_key = keyPressForKeyDown(key_down)) out.emplace_back(*pc_key);
}

void addText(std::string_view utf8, std::vector<TerminalInput>& out) {
    for (const KeyPress key : keyPressesForText(utf8)) out.emplace_back(key);
}

std::optional<HostKey> letterKey(char letter) {
    for (const LetterKey& entry : kLetterKeys) {
        if (entry.letter == letter) return entry.key;
    }
    return std::nullopt;
}

// A whole control sequence: the bytes between CSI and the final byte, and the final byte.
void decodeControlSequence(std::string_view parameters, char final_byte,
                           std::vector<TerminalInput>& out) {
    if (!parameters.empty() && parameters.front() == '?') {
        const std::vector<int> numbers = numbersIn(parameters);
        if (final_byte == 'c') {
            out.emplace_back(TerminalReply{TerminalReply::Kind::kDeviceAttributes, numbers});
        } else if (final_byte == kGraphicsAttributesFinal &&
                   numbers.size() == kGraphicsGeometryNumbers && numbers[0] == kSixelGeometryItem &&
                   numbers[1] == kGraphicsAnswerSuccess) {
            out.emplace_back(
                TerminalReply{TerminalReply::Kind::kGraphicsLimit, {numbers[2], numbers[3]}});
        }
        return;
    }
    // Other private forms (<, =, >) are mouse reports and answers nobody asked for.
    if (!parameters.empty() && (parameters.front() < '0' || parameters.front() > ';')) return;
    const std::vector<int> numbers = numbersIn(parameters);
    const KeyModifiers modifiers = modifiersFrom(numbers);
    if (final_byte == 't') {
        if (numbers.size() == 3 && numbers[0] == kTextAreaPixelsAnswer) {
            out.emplace_back(
                TerminalReply{TerminalReply::Kind::kTextAreaPixels, {numbers[1], numbers[2]}});
        } else if (numbers.size() == 3 && numbers[0] == kCellPixelsAnswer) {
            out.emplace_back(
                TerminalReply{TerminalReply::Kind::kCellPixels, {numbers[1], numbers[2]}});
        }
        return;
    }
    if (final_byte == '~') {
        if (numbers.empty()) return;
        for (const TildeKey& entry : kTildeKeys) {
            if (entry.number == numbers[0]) {
                addKey(entry.key, modifiers, out);
                return;
            }
        }
        return;
    }
    if (final_byte == 'Z') {  // back tab
        KeyModifiers shifted = modifiers;
        shifted.shift = true;
        addKey(HostKey::kTab, shifted, out);
        return;
    }
    // A letter key carries parameters only as "1;modifier".
    if (numbers.size() > 2 || (!numbers.empty() && numbers[0] > 1)) return;
    if (const auto key = letterKey(final_byte)) addKey(*key, modifiers, out);
}

void decodeSs3(char letter, std::vector<TerminalInput>& out) {
    if (letter == kKeypadEnterLetter) {
        addKey(HostKey::kKeypadEnter, {}, out);
        return;
    }
    const std::size_t keypad = kKeypadSs3Letters.find(letter);
    if (keypad != std::string_view::npos) {
        out.emplace_back(
            KeyPress::character(static_cast<std::uint8_t>(kKeypadSs3Characters[keypad])));
        return;
    }
    if (const auto key = letterKey(letter)) addKey(*key, {}, out);
}

void decodeControlString(char introducer, std::string_view body, std::vector<TerminalInput>& out) {
    if (introducer != kApcIntroducer || body.empty() || body.front() != kGraphicsReplyMark) return;
    const bool ok = body.find(kGraphicsOk) != std::string_view::npos;
    out.emplace_back(TerminalReply{
        ok ? TerminalReply::Kind::kGraphicsOk : TerminalReply::Kind::kGraphicsError, {}});
}

// Alt with a key: the terminal sends Esc, then what the key alone sends.
void decodeAltKey(char byte, std::vector<TerminalInput>& out) {
    KeyModifiers alt;
    alt.left_alt = true;
    if (byte == kDelete || byte == '\b') {
        addKey(HostKey::kBackspace, alt, out);
    } else if (byte == '\r') {
        addKey(HostKey::kEnter, alt, out);
    } else if (byte == '\t') {
        addKey(HostKey::kTab, alt, out);
    } else {
        HostKeyDown key_down;
        key_down.key = HostKey::kCharacter;
        key_down.character = static_cast<unsigned char>(byte);
        key_down.modifiers = alt;
        if (const auto pc_key = keyPressForKeyDown(key_down)) out.emplace_back(*pc_key);
    }
}

void decodeControlCharacter(char byte, std::vector<TerminalInput>& out) {
    if (byte == kDelete || byte == '\b') {
        addKey(HostKey::kBackspace, {}, out);
    } else if (byte == '\r') {
        addKey(HostKey::kEnter, {}, out);
    } else if (byte == '\t') {
        addKey(HostKey::kTab, {}, out);
    } else if (byte != '\0') {
        // Ctrl with a letter gives its PC code (Ctrl+C 3), Ctrl+Enter gives 10 as on the PC.
        // Ctrl+Space (NUL) has no PC code of its own here.
        out.emplace_back(KeyPress::character(static_cast<std::uint8_t>(byte)));
    }
}

enum class Step { kDone, kNeedMore };

struct Decoded {
    Step step = Step::kDone;
    std::size_t length = 0;  // bytes taken when done
    // What is still to come of an item too long to keep, and to be dropped when it does.
    TerminalInputDecoder::Dropping rest = TerminalInputDecoder::Dropping::kNothing;
};

// One item from the start of the bytes, which start with Esc.
Decoded decodeEscape(std::string_view bytes, std::vector<TerminalInput>& out) {
    if (bytes.size() < 2) return {Step::kNeedMore, 0};
    const char introducer = bytes[1];
    if (introducer == kCsiIntroducer) {
        // The Linux console's function keys: CSI [ letter.
        if (bytes.size() >= 3 && bytes[2] == kCsiIntroducer) {
            if (bytes.size() < 4) return {Step::kNeedMore, 0};
            const std::size_t f = kLinuxFunctionLetters.find(bytes[3]);
            if (f != std::string_view::npos) {
                addKey(static_cast<HostKey>(static_cast<int>(HostKey::kF1) + static_cast<int>(f)),
                       {}, out);
            }
            return {Step::kDone, 4};
        }
        std::size_t i = 2;
        while (i < bytes.size() && isParameterByte(bytes[i])) ++i;
        const std::size_t parameters_end = i;
        while (i < bytes.size() && isIntermediateByte(bytes[i])) ++i;
        if (i >= bytes.size()) {
            if (i > kLongestControlSequence) {
                return {Step::kDone, i, TerminalInputDecoder::Dropping::kSequence};
            }
            return {Step::kNeedMore, 0};
        }
        if (!isFinalByte(bytes[i])) return {Step::kDone, i};  // broken off: drop what came
        if (parameters_end == i && i <= kLongestControlSequence) {
            decodeControlSequence(bytes.substr(2, parameters_end - 2), bytes[i], out);
        }
        return {Step::kDone, i + 1};
    }
    if (introducer == kSs3Introducer) {
        if (bytes.size() < 3) return {Step::kNeedMore, 0};
        decodeSs3(bytes[2], out);
        return {Step::kDone, 3};
    }
    if (kStringIntroducers.find(introducer) != std::string_view::npos) {
        for (std::size_t i = 2; i < bytes.size(); ++i) {
            if (bytes[i] == kBell) {
                decodeControlString(introducer, bytes.substr(2, i - 2), out);
                return {Step::kDone, i + 1};
            }
            if (bytes[i] == kEscape) {
                if (i + 1 >= bytes.size()) return {Step::kNeedMore, 0};
                if (bytes[i + 1] == kStringTerminatorEnd) {
                    decodeControlString(introducer, bytes.substr(2, i - 2), out);
                    return {Step::kDone, i + 2};
                }
                return {Step::kDone, i};  // broken off by another sequence
            }
        }
        if (bytes.size() > kLongestControlString) {
            return {Step::kDone, bytes.size(), TerminalInputDecoder::Dropping::kString};
        }
        return {Step::kNeedMore, 0};
    }
    if (introducer == kStringTerminatorEnd) {
        // The end of an answer whose start was dropped, never Alt with the backslash key.
        return {Step::kDone, 2};
    }
    if (introducer == kEscape) {
        // Esc pressed twice, or Esc before a sequence: the first is the Esc key.
        addKey(HostKey::kEscape, {}, out);
        return {Step::kDone, 1};
    }
    if (!isAscii(introducer)) {
        // Alt with a character beyond ASCII has no PC code: the character alone.
        addKey(HostKey::kEscape, {}, out);
        return {Step::kDone, 1};
    }
    decodeAltKey(introducer, out);
    return {Step::kDone, 2};
}

}  // namespace

void TerminalInputDecoder::feed(std::string_view bytes, std::vector<TerminalInput>& out) {
    held_.append(bytes);
    const std::string_view all = held_;
    std::size_t i = 0;
    while (i < all.size()) {
        if (dropping_ != Dropping::kNothing) {
            i += dropRest(all.substr(i));
            continue;
        }
        const char byte = all[i];
        if (byte == kEscape) {
            const Decoded decoded = decodeEscape(all.substr(i), out);
            if (decoded.step == Step::kNeedMore) break;
            i += decoded.length;
            dropping_ = decoded.rest;
            continue;
        }
        if (!isPrintableAscii(byte) && isAscii(byte)) {
            decodeControlCharacter(byte, out);
            ++i;
            continue;
        }
        // A run of text, which the mapping turns into code page 437 codes.
        std::size_t end = i;
        while (end < all.size() && all[end] != kEscape &&
               (isPrintableAscii(all[end]) || !isAscii(all[end]))) {
            ++end;
        }
        // Keep back a character whose last bytes have not come yet.
        const std::size_t complete =
            end == all.size() ? i + utf8LengthOfWhole(all.substr(i, end - i)) : end;
        addText(all.substr(i, complete - i), out);
        i = complete;
        if (complete < end) break;
    }
    held_.erase(0, i);
}

// A sequence's rest is its parameter and intermediate bytes and its final byte; a string's runs
// to BEL or Esc (whose ST then ends it as an answer whose start was dropped). Anything else ends
// the dropping and is decoded as it stands.
std::size_t TerminalInputDecoder::dropRest(std::string_view bytes) {
    std::size_t i = 0;
    if (dropping_ == Dropping::kSequence) {
        while (i < bytes.size() && (isParameterByte(bytes[i]) || isIntermediateByte(bytes[i]))) ++i;
        if (i == bytes.size()) return i;
        dropping_ = Dropping::kNothing;
        return isFinalByte(bytes[i]) ? i + 1 : i;
    }
    while (i < bytes.size() && bytes[i] != kBell && bytes[i] != kEscape) ++i;
    if (i == bytes.size()) return i;
    dropping_ = Dropping::kNothing;
    return bytes[i] == kBell ? i + 1 : i;
}

TerminalInputDecoder::Held TerminalInputDecoder::held() const {
    // Waiting for the rest of what is dropped ends as a wait for an unfinished sequence does.
    if (dropping_ != Dropping::kNothing) return Held::kUnfinished;
    if (held_.empty()) return Held::kNothing;
    if (held_.front() == kEscape && held_.size() <= 2) return Held::kLoneEscape;
    return Held::kUnfinished;
}

void TerminalInputDecoder::expire(std::vector<TerminalInput>& out) {
    if (held_.size() == 1 && held_.front() == kEscape) {
        addKey(HostKey::kEscape, {}, out);
    } else if (held_.size() == 2 && held_.front() == kEscape) {
        decodeAltKey(held_[1], out);
    }
    held_.clear();
    dropping_ = Dropping::kNothing;
}

}  // namespace zelk
