/*
 * Sends text to the printer port byte by byte and turns a fault status, from a byte or from
 * finishing the job, into a FatalError.
 */
#include "core/console/printer.h"

#include "core/errors/error_number.h"
#include "core/errors/fatal_error.h"
#include "core/errors/location.h"

namespace zelk {

namespace {

constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kFirstPrintable = 0x20;

// When several bits are set the first test wins: out of paper hides an I/O error, which hides a
// timeout.
void raiseOnFault(std::uint8_t status, int location) {
    if (status & printer_status::kOutOfPaper) throw FatalError(error::kOutOfPaper, location);
    if (status & printer_status::kIoError) throw FatalError(error::kDeviceIoError, location);
    if (status & printer_status::kTimeOut) throw FatalError(error::kDeviceTimeout, location);
}

}  // namespace

void Printer::printLine(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        send(byte);
        // Control codes are sent but take no column; the unsigned byte makes codes from 0x80 up
        // count as printable.
        if (byte < kFirstPrintable) continue;
        // A text of exactly 80 printable characters gets two line ends, this one and the closing
        // one.
        if (++column_ == kWidthColumns) {
            send(kCarriageReturn);
            send(kLineFeed);
            column_ = 0;
        }
    }
    send(kCarriageReturn);
    send(kLineFeed);
    column_ = 0;
}

void Printer::finishPage() {
    raiseOnFault(port_.finishJob(), location::kPrinterFinishPage);
}

void Printer::send(std::uint8_t byte) {
    raiseOnFault(port_.sendByte(byte), location::kPrinterCharacter);
}

}  // namespace zelk
