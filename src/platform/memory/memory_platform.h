#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/display/framebuffer.h"
#include "core/input/key_buffer.h"
#include "core/input/key_press.h"
#include "core/ports/host_wait.h"
#include "core/ports/platform.h"

namespace zelk {

// Thrown when a program waits for a key after the last scripted one: a test that forgot a key
// fails instead of hanging.
class ScriptExhausted : public std::runtime_error {
  public:
    ScriptExhausted()
        : std::runtime_error("the program waits for a key the script does not type") {}
};

// A platform for tests: keys come from a script, time from a virtual clock that a delay
// advances at no cost, and every shown frame can be inspected.
class MemoryPlatform : public Platform {
  public:
    // Typed once the program waits for a key, the way a person types.
    void type(KeyPress key);
    void typeText(std::string_view characters);
    // Typed in one burst once the program waits: all of them are queued at the same moment,
    // as when a person presses two keys faster than a screen is drawn.
    void typeTogether(std::initializer_list<KeyPress> keys);
    // Already waiting in the key buffer, as if typed while the program was busy.
    void typeAhead(KeyPress key);
    // Arrives when the virtual clock reaches the tick.
    void typeAtTick(std::uint64_t tick, KeyPress key);
    // A folder or archive dropped on the display, and a paste (the middle button) of this
    // UTF-8 text, each once the program waits, in turn with the keys typed. Only a wait for a
    // line that takes a folder takes them; any other wait lets them go by.
    void dropPath(std::string host_path);
    void paste(std::string utf8_text);
    // Asks the program to end at the next poll, as closing the window does.
    void requestEnd() { end_requested_ = true; }
    // Once the script is done, the next wait for a key ends the program the way closing the
    // window does, instead of failing the test.
    void endWhenScriptDone() { end_when_script_done_ = true; }
    // Asks for the end at this call, counting from 1, of a key poll, a wait for a key or a
    // tick wait: a person closing the window at that very moment.
    void endAtCall(std::uint64_t call) { end_at_call_ = call; }
    void failDisplay() { display_fails_ = true; }
    void keepFrames() { keep_frames_ = true; }

    bool displayOpen() const { return display_open_; }
    bool startStateRestored() const { return restored_; }
    const Framebuffer& lastFrame() const { return last_frame_; }
    const std::vector<Framebuffer>& frames() const { return frames_; }
    // The region each shown frame said had changed, in the order shown.
    const std::vector<FrameRegion>& changedRegions() const { return changed_regions_; }
    // What was written on the start screen after the restore, colours left out.
    const std::string& startScreenText() const { return start_screen_text_; }
    ColourIndex startScreenColour() const { return start_screen_colour_; }
    // Every title shown, in order.
    const std::vector<std::string>& titles() const { return titles_; }
    std::uint64_t ticks() const { return tick_; }
    std::size_t keysLeft() const;
    // How often a host service served the display while it kept the program waiting.
    int servedWhileWaiting() const { return served_while_waiting_; }
    // Key polls, waits for a key and tick waits so far.
    std::uint64_t calls() const { return calls_; }
    bool endRequested() const { return end_requested_; }

    void recordStartState() override { recorded_ = true; }
    bool openDisplay() override;
    void showFrame(const Framebuffer& frame, const FrameRegion& changed) override;
    void restoreStartState() override;
    void writeStartScreen(std::string_view text, ColourIndex colour) override;
    void showTitle(std::string_view utf8_title) override { titles_.emplace_back(utf8_title); }
    KeyPress takeKey() override;
    KeyPress waitForKey() override;
    LineInput waitForLineInput() override;
    std::uint64_t clockTicks() override { return tick_; }
    void waitForTickAfter(std::uint64_t tick) override;
    void serveWhileWaiting() override;

  private:
    struct TimedKey {
        std::uint64_t tick;
        KeyPress key;
    };
    // What a person does next, once the program waits: keys, a drop or a paste.
    struct Burst {
        std::vector<KeyPress> keys;
        std::optional<std::string> dropped_path;
        std::optional<std::string> pasted_text;
    };

    void releaseTimedKeys();
    void countCall();
    KeyPress takeQueuedKey();
    void releaseKeys();
    KeyPress nextKeyOrEnd();

    KeyBuffer keys_;           // the keys the program can take now
    std::deque<Burst> typed_;  // bursts waiting for the program to wait
    std::deque<TimedKey> timed_;
    std::uint64_t tick_ = 0;
    int served_while_waiting_ = 0;
    std::uint64_t calls_ = 0;
    std::uint64_t end_at_call_ = 0;  // never
    bool end_requested_ = false;
    bool end_when_script_done_ = false;
    bool display_fails_ = false;
    bool display_open_ = false;
    bool recorded_ = false;
    bool restored_ = false;
    bool keep_frames_ = false;
    Framebuffer last_frame_;
    std::vector<Framebuffer> frames_;
    std::vector<FrameRegion> changed_regions_;
    std::string start_screen_text_;
    std::vector<std::string> titles_;
    ColourIndex start_screen_colour_ = -1;  // none written
};

}  // namespace zelk
