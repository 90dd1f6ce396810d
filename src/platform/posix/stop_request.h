#pragma once

// The process was asked to end (SIGINT, SIGTERM, SIGHUP) while work runs that waits for no
// key, where the host's own wait would not notice: opening a large archive. The hosts' signal
// handlers note it here besides their own wake-up; the work asks between its steps.
namespace zelk {

// Async-signal-safe: for a signal handler.
void requestStop() noexcept;
bool stopRequested() noexcept;
// A host that starts anew has answered any earlier request.
void clearStopRequest() noexcept;

}  // namespace zelk
