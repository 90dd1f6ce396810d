#pragma once

#include <cstdint>
#include <string>

#include "core/ports/printer_port.h"

namespace zelk {

// The browser's print dialog as the printer: the bytes of a page are collected and, once the
// page is done, handed to the dialog as text. The dialog tells the page nothing of paper or
// faults, so every byte is taken as by a printer that is ready.
class BrowserPrinterPort : public PrinterPort {
  public:
    std::uint8_t sendByte(std::uint8_t byte) override;
    std::uint8_t finishJob() override;

  private:
    std::string pending_;
};

}  // namespace zelk
