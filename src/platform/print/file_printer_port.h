#pragma once

#include <cstdint>
#include <string>

#include "core/ports/printer_port.h"

namespace zelk {

// A printer that is a file: each printed page is appended to it, byte for byte what a printer
// would get. The file is created when it is missing and never truncated, so pages printed in
// several runs follow one another. Nothing is written until a page is finished, so a page that
// a fault cuts short leaves no part of itself in the file.
class FilePrinterPort : public PrinterPort {
  public:
    explicit FilePrinterPort(std::string path) : path_(std::move(path)) {}

    std::uint8_t sendByte(std::uint8_t byte) override;
    // A file that cannot be opened or written is the printer's I/O error.
    std::uint8_t finishJob() override;

  private:
    std::string path_;
    std::string page_;
};

}  // namespace zelk
