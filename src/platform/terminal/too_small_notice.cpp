/*
 * Builds the sentence telling the person why the screen does not fit, then lays it out for the
 * small terminal itself. The needs... functions word the message from the required and the present
 * sizes; shown() wraps it to the terminal's columns and places each line by cursor position,
 * without newlines. Lengths are counted in bytes, which equal columns as long as the text is
 * ASCII.
 */
#include "platform/terminal/too_small_notice.h"

#include <algorithm>

namespace zelk {

namespace {

constexpr std::string_view kViewerNeeds = "ZELK Viewer needs ";
constexpr std::string_view kMakeItLarger = ": please make it larger.";
constexpr char kWordSpace = ' ';

std::string size(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// Row r from 1, column 1.
std::string lineStart(int row) {
    return "\x1b[" + std::to_string(row) + "H";
}

}  // namespace

std::string TooSmallNotice::needsCharacters(int columns, int rows, const TerminalGeometry& there) {
    return std::string(kViewerNeeds) + size(columns, rows) + " characters, this terminal has " +
           size(there.columns, there.rows) + std::string(kMakeItLarger);
}

std::string TooSmallNotice::needsPixels(int width_px, int height_px,
                                        const TerminalGeometry& there) {
    return std::string(kViewerNeeds) + size(width_px, height_px) + " pixels, this terminal has " +
           size(there.width_px, there.height_px) + std::string(kMakeItLarger);
}

// The limit here is on the picture and not on the window, so the advice is another mode instead of
// a larger terminal.
std::string TooSmallNotice::needsLargerPictures(int width_px, int height_px,
                                                const PictureLimit& limit) {
    return std::string(kViewerNeeds) + "pictures of " + size(width_px, height_px) +
           " pixels, this terminal draws at most " + size(limit.width_px, limit.height_px) +
           ": start it with --terminal=cells.";
}

// Fills lines greedily, word by word. At width 12, "ZELK Viewer needs 80x24" gives "ZELK Viewer"
// (11), since adding "needs" would make 17, and then "needs 80x24". A width of zero or less gives
// no lines.
std::vector<std::string> TooSmallNotice::wrapped(std::string_view message, int width) {
    std::vector<std::string> lines;
    if (width <= 0) return lines;
    const auto line_width = static_cast<std::size_t>(width);
    std::string line;
    std::size_t at = 0;
    while (at < message.size()) {
        // After the last word find returns npos, which min turns into the message's end; the next
        // start then lies past it and the loop stops.
        const std::size_t word_end = std::min(message.find(kWordSpace, at), message.size());
        std::string_view word = message.substr(at, word_end - at);
        at = word_end + 1;
        if (word.empty()) continue;
        if (!line.empty() && line.size() + 1 + word.size() > line_width) {
            lines.push_back(line);
            line.clear();
        }
        // The current line is already empty here, because a word this long never fits beside
        // another. At width 4, "pixels," leaves "pixe" as its own line and "ls," to begin the
        // next.
        while (word.size() > line_width) {
            lines.emplace_back(word.substr(0, line_width));
            word.remove_prefix(line_width);
        }
        if (!line.empty()) line += kWordSpace;
        line += word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string TooSmallNotice::shown(std::string_view message, const TerminalGeometry& geometry) {
    const std::vector<std::string> lines = wrapped(message, geometry.columns);
    std::string out;
    // Lines beyond the last row are dropped, so a very low terminal shows just the beginning; with
    // no rows or columns the result is empty.
    const int count = std::min(geometry.rows, static_cast<int>(lines.size()));
    for (int row = 0; row < count; ++row) {
        out += lineStart(row + 1);
        out += lines[static_cast<std::size_t>(row)];
    }
    return out;
}

}  // namespace zelk
