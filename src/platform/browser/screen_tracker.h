#pragma once

#include <string>
#include <string_view>

namespace zelk {

// The keys a touch screen offers as buttons, one bit each; the page's script reads the same
// bits (web/viewer.js).
namespace offered_key {
inline constexpr int kEnter = 1;
inline constexpr int kUp = 2;
inline constexpr int kDown = 4;
inline constexpr int kP = 8;
inline constexpr int kQ = 16;
// A text field that types into the prompt's line.
inline constexpr int kLine = 32;
}  // namespace offered_key

// Which of the viewer's screens is on, told from what the viewer asks of its host, and so which
// keys a touch screen offers for it. The screens come in a fixed order: the title until the
// prompt asks for its line; after the line the repair screen, unless the contents menu comes,
// which shows the magazine's title first; then each other title names the article the pager
// shows, until the magazine's title comes back with the menu.
class ScreenTracker {
  public:
    // A run begins with the title.
    void startRun();
    void lineWaited();
    void keyWaited();
    void titleShown(std::string_view utf8_title);
    // The run is over: the start screen is back.
    void ended();

    int offeredKeys() const;

  private:
    enum class Screen { kNone, kTitle, kPrompt, kRepair, kContents, kArticle };

    Screen screen_ = Screen::kNone;
    // The title the contents menu came with, which the pager's titles are not.
    std::string magazine_title_;
};

}  // namespace zelk
