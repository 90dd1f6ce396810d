#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/ports/host_wait.h"
#include "core/ports/printer_port.h"

namespace zelk {

// The first parallel printer on this host: the user's default destination of the print
// service, one raw job per printed page.
//
// A PC printer takes one byte at a time, while a print service takes whole jobs. Sending each
// line (or byte) as a job of its own would scatter a page over many jobs, and a page that a
// fault cuts short would come out half printed; so the port collects the bytes of a page and
// hands them over as one job when the page is finished. The destination is asked for its
// state at the first byte of a page, so nothing is collected for a printer that is not ready.
//
// While the service keeps it waiting, the port has the display served through the HostWait it
// was given; an end the person asks for meanwhile ends the wait at once and goes on as
// EndRequest, with the job left as the service has it (a page whose bytes were not all handed
// over is dropped by the service when the connection closes).
class CupsPrinterPort : public PrinterPort {
  public:
    // Each request (connecting, asking for the destination's state, handing over the page and
    // reading the answer) fails after this long, however slowly the service answers, even one
    // byte at a time: an unreachable, hung or trickling service is a time-out, never a hang.
    static constexpr std::chrono::milliseconds kRequestLimit{3000};
    // All the requests of one page together, from connecting to the job's answer.
    static constexpr std::chrono::milliseconds kPageLimit{8000};

    explicit CupsPrinterPort(HostWait& wait);
    ~CupsPrinterPort() override;
    CupsPrinterPort(const CupsPrinterPort&) = delete;
    CupsPrinterPort& operator=(const CupsPrinterPort&) = delete;

    std::uint8_t sendByte(std::uint8_t byte) override;
    std::uint8_t finishJob() override;

    // The status bits a destination's attributes stand for (printer-state as its number,
    // printer-is-accepting-jobs, printer-state-reasons as a comma-separated list).
    static std::uint8_t destinationStatus(std::string_view state, std::string_view accepting,
                                          std::string_view reasons);

  private:
    struct Session;

    std::uint8_t startPage();

    HostWait& wait_;
    std::unique_ptr<Session> session_;  // open from the first byte of a page to its end
    std::string page_;
};

}  // namespace zelk
