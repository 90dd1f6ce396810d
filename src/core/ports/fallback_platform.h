#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "core/ports/platform.h"

namespace zelk {

// The first host whose display opens: the preferred one, or, when its display cannot open, the
// other, made only then, so that a host never in use sets nothing up (signal handlers, the
// terminal's modes). Without another host, or when its display fails too, the display does not
// open; the host tried last makes the report.
class FallbackPlatform : public Platform {
  public:
    using Maker = std::function<std::unique_ptr<Platform>()>;

    // make_other may be empty: there is no other host. What it makes is never null.
    FallbackPlatform(std::unique_ptr<Platform> preferred, Maker make_other)
        : active_(std::move(preferred)), make_other_(std::move(make_other)) {}

    // The host in use (the preferred one until its display failed).
    Platform& active() { return *active_; }

    void recordStartState() override { active_->recordStartState(); }
    bool openDisplay() override;
    void showFrame(const Framebuffer& frame, const FrameRegion& changed) override {
        active_->showFrame(frame, changed);
    }
    void restoreStartState() override { active_->restoreStartState(); }
    void writeStartScreen(std::string_view text, ColourIndex colour) override {
        active_->writeStartScreen(text, colour);
    }
    void showTitle(std::string_view utf8_title) override { active_->showTitle(utf8_title); }
    KeyPress takeKey() override { return active_->takeKey(); }
    KeyPress waitForKey() override { return active_->waitForKey(); }
    LineInput waitForLineInput() override { return active_->waitForLineInput(); }
    std::uint64_t clockTicks() override { return active_->clockTicks(); }
    void waitForTickAfter(std::uint64_t tick) override { active_->waitForTickAfter(tick); }
    void serveWhileWaiting() override { active_->serveWhileWaiting(); }

  private:
    std::unique_ptr<Platform> active_;
    Maker make_other_;
};

}  // namespace zelk
