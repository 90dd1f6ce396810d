#pragma once

#include <chrono>
#include <functional>

namespace zelk::testing {

// Asks whether something outside the test has happened (a screen drawn, a process ended, a
// file written) until it has or the time is up, pausing between questions: true as soon as it
// has. It is asked at least once, and once more when the time is up, so a short time still
// sees what has already happened.
bool pollUntil(const std::function<bool()>& happened, std::chrono::milliseconds timeout,
               std::chrono::milliseconds pause);

}  // namespace zelk::testing
