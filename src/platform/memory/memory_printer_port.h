#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ports/printer_port.h"

namespace zelk {

// A printer that keeps what it was sent, page by page, and can be made to answer a fault.
class MemoryPrinterPort : public PrinterPort {
  public:
    // From the next byte on, every byte is answered with this status.
    void setStatus(std::uint8_t status) { status_ = status; }
    // The status is set once this many more bytes went out fine.
    void faultAfter(std::size_t bytes, std::uint8_t status) {
        fault_after_ = bytes;
        fault_status_ = status;
    }

    // Bytes sent since the last finished page.
    const std::string& pending() const { return pending_; }
    const std::vector<std::string>& pages() const { return pages_; }
    std::string allBytes() const;

    std::uint8_t sendByte(std::uint8_t byte) override;
    std::uint8_t finishJob() override;

  private:
    std::uint8_t status_ = printer_status::kReady;
    std::size_t fault_after_ = SIZE_MAX;
    std::uint8_t fault_status_ = printer_status::kReady;
    std::string pending_;
    std::vector<std::string> pages_;
};

}  // namespace zelk
