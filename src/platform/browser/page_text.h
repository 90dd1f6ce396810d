#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/display/text_cell.h"

namespace zelk {

// The page speaks Unicode (UTF-8 here); the viewer's texts and names are code page 437 bytes.
// Every conversion between the two goes through the one code page table of the core.

// Text for the start screen: each byte as the PC character it shows, "\n" kept as the line end
// and code 0 left out.
std::string startScreenText(std::string_view bytes);

// The screen as text, for assistive technology: its 30 rows, each ended by "\n" and without the
// blanks at its end, each cell the character of the glyph it shows, as the frame reads back as
// cells (so also the typed line and the title's picture); code 0 is a blank.
std::string screenText(const CellGrid& cells);

// What a text printer makes of the bytes of a page: CR LF and a lone LF end a line, a form
// feed ("\f") starts a new page, every other control code moves nothing and shows nothing, and
// the rest are the PC characters they stand for.
std::string printedText(std::string_view bytes);

// The code page 437 form of a file name the page gives in UTF-8, or nothing when one of its
// characters has none (such a file can never be named by the viewer).
std::optional<std::string> cp437Name(std::string_view utf8);

}  // namespace zelk
