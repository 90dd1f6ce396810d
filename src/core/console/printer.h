#pragma once

#include <cstdint>
#include <string_view>

#include "core/ports/printer_port.h"

namespace zelk {

// Prints text lines: each line ends in CR LF, and a line end is also sent after every 80
// printable characters. Any fault the printer reports stops the program at once.
class Printer {
  public:
    static constexpr int kWidthColumns = 80;

    explicit Printer(PrinterPort& port) : port_(port) {}

    void printLine(std::string_view text);
    // Hands the page printed since the last call to the printer. A PC printer needs nothing
    // here, but a print service takes whole jobs, and only the page knows where a job ends.
    void finishPage();

  private:
    void send(std::uint8_t byte);

    PrinterPort& port_;
    int column_ = 0;  // printable characters since the last line end
};

}  // namespace zelk
