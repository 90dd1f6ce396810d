#pragma once

#include <exception>

namespace zelk {

// The request for the error stop. Only Viewer::run catches it; nothing on the way handles,
// retries or reports it, so a screen that meets a failure simply throws.
class FatalError : public std::exception {
  public:
    FatalError(int error_number, int location) : error_number_(error_number), location_(location) {}

    int errorNumber() const { return error_number_; }
    int location() const { return location_; }
    const char* what() const noexcept override { return "zelk::FatalError"; }

  private:
    int error_number_ = 0;
    int location_ = 0;
};

// Raised by a platform when the person closes the window or the process gets a signal that
// asks it to end: Viewer::run turns it into the normal end.
class EndRequest : public std::exception {
  public:
    const char* what() const noexcept override { return "zelk::EndRequest"; }
};

}  // namespace zelk
