#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// cp437ToUtf8, the text a screen shows for bytes, comes from the core.
#include "core/text/cp437.h"

namespace zelk {

// The text a screen shows for these bytes (cp437ToUtf8), with the characters that mark up HTML (&,
// <, >, ") written as references.
std::string cp437ToHtml(std::string_view bytes);

// UTF-8 text, already converted, with the same references.
std::string escapeHtml(std::string_view utf8);

// The words of these bytes for a search index: the text a screen shows (cp437ToUtf8), but with
// a blank for each of code page 437's box drawing and block characters (B0h to DFh, and the
// square FEh), which make frames and pictures, not words.
std::string cp437ToSearchText(std::string_view bytes);

// A count and its noun, in the plural unless it is one: "1 issue", "12 articles".
std::string counted(std::size_t count, std::string_view noun);

}  // namespace zelk
