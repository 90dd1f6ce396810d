#pragma once

#include <string_view>

#include "core/console/console.h"
#include "core/console/viewer_state.h"
#include "core/display/colour.h"

namespace zelk {

enum class MenuChoice { OpenArticle, Quit };

// The list of articles with its highlight and the quit line.
class ContentsMenu {
  public:
    // The entries and the quit line are written in this colour, the highlighted entry in the
    // other.
    static constexpr int kEntryColour = colour::kYellow;
    static constexpr int kHighlightColour = colour::kBrightWhite;

    explicit ContentsMenu(Console& console) : console_(console) {}
    MenuChoice run(ViewerState& state);

    // The entries the menu lists for the catalogue's count: its whole part, 0 to 100.
    static int entriesRead(float count);

  private:
    // Takes the entries from the count and puts the highlight from the state onto an entry
    // that exists, on a row that shows it, both whole.
    void place(ViewerState& state);
    void flushKeys();
    void drawScreen(const ViewerState& state);
    void drawEntry(const ViewerState& state, int row, int index, int ink);
    void writeRow(std::string_view text);
    void down(ViewerState& state);
    void up(ViewerState& state);
    void moveHighlight(ViewerState& state, int selection, int row);

    Console& console_;
    int entries_ = 0;    // entries read: the whole part of the count, 0 to 100
    int list_rows_ = 0;  // rows the list takes on screen
    int selection_ = 1;  // the highlighted entry
    int row_ = 1;        // the row it is shown on
};

}  // namespace zelk
