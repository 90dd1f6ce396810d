#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/display/frame_region.h"
#include "platform/browser/page_bridge.h"

namespace zelk::testing {

// Thrown when the viewer waits for the page and the test has nothing more for it to do: a
// test that forgot an event fails instead of hanging.
class PageScriptDone : public std::runtime_error {
  public:
    PageScriptDone() : std::runtime_error("the host waits for the page, and the script is done") {}
};

// An archive member the page holds, and the fault its reading meets, if any, once this many
// bytes were read.
struct FakeMember {
    std::string bytes;
    std::size_t fault_after = std::string::npos;
    page::MemberFault fault = page::MemberFault::kNone;
    page::MemberFault open_fault = page::MemberFault::kNone;
};

// The page as the browser host sees it (src/platform/browser/page_bridge.h), for tests on
// this machine: a clock that sleeps advance at no cost, what was shown and printed, and a
// script of what the page does each time the host returns to it to wait for an event.
struct FakePage {
    double now_ms = 1000.0;
    std::vector<double> sleeps_ms;
    std::vector<FrameRegion> shown;
    std::vector<std::uint32_t> canvas = std::vector<std::uint32_t>(640 * 480, 0);
    bool display_shown = false;
    bool start_screen_shown = false;
    std::string start_screen;
    std::uint32_t start_screen_rgb = 0;
    std::vector<std::string> printed;
    std::vector<std::string> screen_texts;
    int offered_keys = 0;
    // The keys offered when each wait began.
    std::vector<int> offered_at_waits;
    int waits = 0;
    std::deque<std::function<void()>> on_wait;

    std::map<int, FakeMember> members;
    struct Stream {
        int member = 0;
        std::size_t position = 0;
    };
    std::map<int, Stream> streams;  // the members being read, by the host's stream number
    int member_reads = 0;           // how often the host returned to the page for bytes
};

// The one page of the test program; each test starts with resetPage().
FakePage& fakePage();
void resetPage();

}  // namespace zelk::testing
