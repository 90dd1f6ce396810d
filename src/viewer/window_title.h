#pragma once

#include <string>
#include <string_view>

namespace zelk {

// How the bytes of a magazine directory are to be read.
enum class NameBytes {
    kCodePage437,  // typed at the prompt: code page 437 characters
    kHost,         // named on the command line or dropped on the window: the host's own bytes
};

// The texts of the window's title, in UTF-8: what is open, then the program. No byte of a name
// goes in unconverted: code page 437 text is turned into the characters its glyphs show, and
// host bytes are kept where they are UTF-8 and replaced where they are not.
inline constexpr std::string_view kProgramTitle = "ZELK Viewer";

// "examples/magazine — ZELK Viewer": the folder or archive without its final separator. A
// directory that is the current folder ("", "./", "..") is named by that folder's own name,
// taken from current_folder, the host's path of the current folder; with none known, the title
// names the program alone.
std::string magazineTitle(std::string_view directory, NameBytes bytes,
                          std::string_view current_folder);
// "EDITOR.TXT Editorial — examples/magazine — ZELK Viewer": the catalogue entry (code page
// 437) with its runs of blanks made one, before the magazine.
std::string articleTitle(std::string_view entry, std::string_view directory, NameBytes bytes,
                         std::string_view current_folder);

}  // namespace zelk
