#pragma once

#include <cstdint>

// How large an archive's directory may be before the archive is taken for a damaged one, on
// every host that reads archives. The reader keeps a few hundred bytes for every entry of the
// directory, whatever the entries point at, and reads the directory in one go; a directory
// far larger than any magazine's (a few hundred entries, tens of kilobytes) is a way to make
// it take memory and time without end. The largest are an entry count that fits the classic
// end record, and a directory that holds that many entries with names of a few dozen bytes.
namespace zelk::archive_bounds {

inline constexpr std::uint64_t kMostMembers = 65535;
inline constexpr std::uint64_t kLargestDirectoryBytes = std::uint64_t{4} << 20;

}  // namespace zelk::archive_bounds
