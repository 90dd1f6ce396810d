#pragma once

#include <cstdio>
#include <string>

#include "viewer/viewer.h"

namespace zelk {

// What a host says of its own parts, for naming the one that failed. Made before the run, so
// that nothing has to be made for it once memory may have run out.
struct HostParts {
    std::string display;  // why no display opened: "no X11 or Wayland display, and ..."
    std::string printer;  // where a printed page goes: "the print service ..."
};

// The line an error stop adds on standard error under its report: what the number means on this
// host and what failed, "zelkview: error 53: file not found: article "EDITOR.TXT" (looked for
// examples/magazine/EDITOR.TXT)". Names are written as the terminal may safely show them.
class StopExplanation {
  public:
    StopExplanation(const Viewer& viewer, const HostParts& host) : viewer_(viewer), host_(host) {}

    // The line with its line end; empty after the normal end.
    std::string line() const;
    // Writes the line. When memory ran out, or runs out while the line is made, the number and
    // its meaning are written alone, made without the heap.
    void write(std::FILE* stream) const;

  private:
    std::string subject() const;
    std::string articleSubject() const;
    std::string shownDirectory() const;

    const Viewer& viewer_;
    const HostParts& host_;
};

}  // namespace zelk
