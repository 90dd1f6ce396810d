#pragma once

#include <cstdint>

namespace zelk {

// Status bits the printer answers after every byte, as the PC's printer service reports them.
namespace printer_status {
inline constexpr std::uint8_t kTimeOut = 0x01;
inline constexpr std::uint8_t kIoError = 0x08;
inline constexpr std::uint8_t kOutOfPaper = 0x20;
inline constexpr std::uint8_t kReady = 0x00;
}  // namespace printer_status

// The first parallel printer, as the printing rules see it: a byte goes out, a status comes
// back. A host whose print service takes whole jobs collects the bytes and hands them over in
// finishJob.
class PrinterPort {
  public:
    virtual ~PrinterPort() = default;
    [[nodiscard]] virtual std::uint8_t sendByte(std::uint8_t byte) = 0;
    [[nodiscard]] virtual std::uint8_t finishJob() = 0;
};

}  // namespace zelk
