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

namespace scan {
inline constexpr std::uint8_t kBreak = 0;  // Ctrl+Break arrives as 0, 0
inline constexpr std::uint8_t kNoKey = 0;  // a character that came from no key of its own
inline constexpr std::uint8_t kF1 = 59;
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
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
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
