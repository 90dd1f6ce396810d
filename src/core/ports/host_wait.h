#pragma once

namespace zelk {

// What a host service calls now and then while it keeps the program waiting on something
// outside it, such as a print service that answers slowly. The program is one thread, so while
// the service waits nothing else would serve the display: this is where it is redrawn when
// uncovered, and where a closed window or a terminating signal is noticed at once.
class HostWait {
  public:
    virtual ~HostWait() = default;
    // Serves the display without waiting. Throws EndRequest once the person has asked the
    // program to end; the service then stops waiting and lets the exception go on.
    virtual void serveWhileWaiting() = 0;
};

}  // namespace zelk
