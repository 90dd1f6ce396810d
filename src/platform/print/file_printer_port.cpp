#include "platform/print/file_printer_port.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zelk {

namespace {

constexpr mode_t kNewFileMode = 0666;  // less the user's umask, as any new file

// Writes all the bytes, going on after a write that took only part of them.
bool writeAll(int descriptor, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t taken = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (taken < 0 && errno == EINTR) continue;
        if (taken <= 0) return false;
        written += static_cast<std::size_t>(taken);
    }
    return true;
}

}  // namespace

std::uint8_t FilePrinterPort::sendByte(std::uint8_t byte) {
    page_.push_back(static_cast<char>(byte));
    return printer_status::kReady;
}

std::uint8_t FilePrinterPort::finishJob() {
    std::string page;
    page.swap(page_);
    const int descriptor =
        ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, kNewFileMode);
    if (descriptor < 0) return printer_status::kIoError;
    const bool written = writeAll(descriptor, page);
    // A full disk may show only at the close, for files on some network file systems.
    const bool closed = ::close(descriptor) == 0;
    return written && closed ? printer_status::kReady : printer_status::kIoError;
}

}  // namespace zelk
