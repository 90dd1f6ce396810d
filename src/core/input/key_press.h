#pragma once

#include <array>
#include <cstdint>

namespace zelk {

// Character codes and PC scan codes the screens compare keys with.
namespace key {
inline constexpr int kNone = -1;     // firstCode of an empty poll
inline constexpr int kExtended = 0;  // firstCode of a key without a character
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kEnter = 13;
inline constexpr int kEscape = 27;
inline constexpr int kCtrlC = 3;
inline constexpr int kCapitalP = 80;
inline constexpr int kCapitalQ = 81;
inline constexpr int kSmallP = 112;
inline constexpr int kSmallQ = 113;
// The character code an enhanced keyboard gives the keys of its separate cursor block.
inline constexpr int kEnhancedKeyMarker = 0xE0;
}  // namespace key

// The second byte of a key without a character: the PC's scan code, one for each key and
// modifier (plain, Shift, Ctrl, Alt) that the PC tells apart.
namespace scan {
inline constexpr std::uint8_t kBreak = 0;  // Ctrl+Break arrives as 0, 0
inline constexpr std::uint8_t kNoKey = 0;  // a character that came from no key of its own
inline constexpr std::uint8_t kAltEscape = 1;
inline constexpr std::uint8_t kAltBackspace = 14;
inline constexpr std::uint8_t kShiftTab = 15;
// Alt with the letters of the top row, then the other rows, as the keys lie on the keyboard.
inline constexpr std::uint8_t kAltQ = 16;
inline constexpr std::uint8_t kAltW = 17;
inline constexpr std::uint8_t kAltE = 18;
inline constexpr std::uint8_t kAltR = 19;
inline constexpr std::uint8_t kAltT = 20;
inline constexpr std::uint8_t kAltY = 21;
inline constexpr std::uint8_t kAltU = 22;
inline constexpr std::uint8_t kAltI = 23;
inline constexpr std::uint8_t kAltO = 24;
inline constexpr std::uint8_t kAltP = 25;
inline constexpr std::uint8_t kAltLeftBracket = 26;
inline constexpr std::uint8_t kAltRightBracket = 27;
inline constexpr std::uint8_t kAltEnter = 28;
inline constexpr std::uint8_t kAltA = 30;
inline constexpr std::uint8_t kAltS = 31;
inline constexpr std::uint8_t kAltD = 32;
inline constexpr std::uint8_t kAltF = 33;
inline constexpr std::uint8_t kAltG = 34;
inline constexpr std::uint8_t kAltH = 35;
inline constexpr std::uint8_t kAltJ = 36;
inline constexpr std::uint8_t kAltK = 37;
inline constexpr std::uint8_t kAltL = 38;
inline constexpr std::uint8_t kAltSemicolon = 39;
inline constexpr std::uint8_t kAltApostrophe = 40;
inline constexpr std::uint8_t kAltBackquote = 41;
inline constexpr std::uint8_t kAltBackslash = 43;
inline constexpr std::uint8_t kAltZ = 44;
inline constexpr std::uint8_t kAltX = 45;
inline constexpr std::uint8_t kAltC = 46;
inline constexpr std::uint8_t kAltV = 47;
inline constexpr std::uint8_t kAltB = 48;
inline constexpr std::uint8_t kAltN = 49;
inline constexpr std::uint8_t kAltM = 50;
inline constexpr std::uint8_t kAltComma = 51;
inline constexpr std::uint8_t kAltPeriod = 52;
inline constexpr std::uint8_t kAltSlash = 53;
inline constexpr std::uint8_t kF1 = 59;  // F1 to F10 follow in order
inline constexpr std::uint8_t kF10 = 68;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPageUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPageDown = 81;
inline constexpr std::uint8_t kInsert = 82;
inline constexpr std::uint8_t kDelete = 83;
inline constexpr std::uint8_t kShiftF1 = 84;  // Shift+F1 to Shift+F10 follow in order
inline constexpr std::uint8_t kCtrlF1 = 94;   // and Ctrl+F1 to Ctrl+F10
inline constexpr std::uint8_t kAltF1 = 104;   // and Alt+F1 to Alt+F10
inline constexpr std::uint8_t kCtrlLeft = 115;
inline constexpr std::uint8_t kCtrlRight = 116;
inline constexpr std::uint8_t kCtrlEnd = 117;
inline constexpr std::uint8_t kCtrlPageDown = 118;
inline constexpr std::uint8_t kCtrlHome = 119;
inline constexpr std::uint8_t kAlt1 = 120;  // Alt+1 to Alt+9 follow in order
inline constexpr std::uint8_t kAlt0 = 129;
inline constexpr std::uint8_t kAltMinus = 130;
inline constexpr std::uint8_t kAltEquals = 131;
inline constexpr std::uint8_t kCtrlPageUp = 132;
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
inline constexpr std::uint8_t kShiftF11 = 135;
inline constexpr std::uint8_t kShiftF12 = 136;
inline constexpr std::uint8_t kCtrlF11 = 137;
inline constexpr std::uint8_t kCtrlF12 = 138;
inline constexpr std::uint8_t kAltF11 = 139;
inline constexpr std::uint8_t kAltF12 = 140;
inline constexpr std::uint8_t kCtrlUp = 141;
inline constexpr std::uint8_t kCtrlDown = 145;
inline constexpr std::uint8_t kCtrlInsert = 146;
inline constexpr std::uint8_t kCtrlDelete = 147;
inline constexpr std::uint8_t kCtrlTab = 148;
inline constexpr std::uint8_t kAltHome = 151;
inline constexpr std::uint8_t kAltUp = 152;
inline constexpr std::uint8_t kAltPageUp = 153;
inline constexpr std::uint8_t kAltLeft = 155;
inline constexpr std::uint8_t kAltRight = 157;
inline constexpr std::uint8_t kAltEnd = 159;
inline constexpr std::uint8_t kAltDown = 160;
inline constexpr std::uint8_t kAltPageDown = 161;
inline constexpr std::uint8_t kAltInsert = 162;
inline constexpr std::uint8_t kAltDelete = 163;
inline constexpr std::uint8_t kAltTab = 165;
inline constexpr std::uint8_t kAltKeypadEnter = 166;
}  // namespace scan

// One keyboard poll: nothing, one character byte, or 0 followed by a PC scan code.
class KeyPress {
  public:
    KeyPress() = default;
    static KeyPress character(std::uint8_t code) { return KeyPress({code, 0}, 1); }
    static KeyPress extended(std::uint8_t scan_code) { return KeyPress({0, scan_code}, 2); }

    int length() const { return length_; }
    bool empty() const { return length_ == 0; }
    int firstCode() const { return length_ == 0 ? key::kNone : bytes_[0]; }
    int lastCode() const {
        return length_ == 0 ? key::kNone : bytes_[static_cast<std::size_t>(length_ - 1)];
    }
    bool isExtended() const { return length_ == 2; }

    friend bool operator==(const KeyPress&, const KeyPress&) = default;

  private:
    KeyPress(std::array<std::uint8_t, 2> bytes, int length) : bytes_(bytes), length_(length) {}

    std::array<std::uint8_t, 2> bytes_{};
    int length_ = 0;
};

}  // namespace zelk
