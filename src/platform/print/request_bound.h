#pragma once

#include <cups/cups.h>

#include <chrono>
#include <exception>

#include "core/ports/host_wait.h"

namespace zelk {

// The time that one request to the print service may take, however the service behaves, and
// the display served and end requests honoured meanwhile.
//
// libcups bounds each wait on its own, so a service that trickles its answer would keep it
// waiting for ever. While a bound is in force, libcups asks it after every short wait whether
// to go on: it has the display served, and says no once the time is up or an end was
// requested. Some waits of libcups never ask, and a service that keeps sending leaves it no
// wait to ask after; for those an alarm at the deadline, and any end signal, cut the connection
// (shutdown() may be called from a signal handler), so libcups fails at once wherever it is.
// Nothing is ever thrown through libcups: what the display's service threw waits until libcups
// has returned (finish).
class RequestBound {
  public:
    using Clock = std::chrono::steady_clock;

    // In force from now until the deadline, for the connection (nullptr while it is made).
    RequestBound(http_t* http, Clock::time_point deadline, HostWait& wait);
    ~RequestBound();
    RequestBound(const RequestBound&) = delete;
    RequestBound& operator=(const RequestBound&) = delete;

    // For connecting: the time left, and the flag that libcups watches to give up.
    int remainingMs() const;
    int* cancelFlag();

    // Once libcups has returned: serves the display and lets an end request go on from here
    // as EndRequest. True when the time ran out.
    bool finish();

  private:
    static int goOnWaiting(http_t* http, void* bound);
    bool goOn() noexcept;

    http_t* http_ = nullptr;
    HostWait& wait_;
    Clock::time_point deadline_;
    bool timed_out_ = false;
    std::exception_ptr interruption_;
};

}  // namespace zelk
