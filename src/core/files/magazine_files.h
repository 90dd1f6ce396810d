#pragma once

#include <cstddef>
#include <string_view>

namespace zelk {

// The catalogue's name in the magazine directory. The directory is a plain prefix of it:
// nothing is inserted between the two.
inline constexpr std::string_view kCatalogueFileName = "VIEW.DAT";

// How many of an entry's first characters name its article file, the whole entry when shorter.
inline constexpr std::size_t kArticleNameCharacters = 11;

}  // namespace zelk
