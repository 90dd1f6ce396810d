#pragma once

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

}  // namespace zelk
