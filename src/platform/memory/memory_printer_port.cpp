#include "platform/memory/memory_printer_port.h"

namespace zelk {

std::string MemoryPrinterPort::allBytes() const {
    std::string all;
    for (const std::string& page : pages_) all += page;
    return all + pending_;
}

std::uint8_t MemoryPrinterPort::sendByte(std::uint8_t byte) {
    if (fault_after_ == 0) {
        status_ = fault_status_;
        fault_after_ = SIZE_MAX;
    } else if (fault_after_ != SIZE_MAX) {
        --fault_after_;
    }
    // Like a real port, a byte sent to a faulty printer does not arrive.
    if (status_ == printer_status::kReady) pending_.push_back(static_cast<char>(byte));
    return status_;
}

std::uint8_t MemoryPrinterPort::finishJob() {
    if (status_ != printer_status::kReady) return status_;
    if (!pending_.empty()) pages_.push_back(pending_);
    pending_.clear();
    return status_;
}

}  // namespace zelk
