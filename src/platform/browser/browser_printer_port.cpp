/*
 * Gathers the bytes of a print job and hands them to the page as one text when the job finishes.
 */
#include "platform/browser/browser_printer_port.h"

#include "platform/browser/page_bridge.h"
#include "platform/browser/page_text.h"

namespace zelk {

std::uint8_t BrowserPrinterPort::sendByte(std::uint8_t byte) {
    pending_ += static_cast<char>(byte);
    return printer_status::kReady;
}

std::uint8_t BrowserPrinterPort::finishJob() {
    // An empty job opens no dialog.
    if (!pending_.empty()) page::print(printedText(pending_));
    pending_.clear();
    return printer_status::kReady;
}

}  // namespace zelk
