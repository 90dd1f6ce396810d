#pragma once

namespace zelk {

// Whether the folders leading to a name that was not found exist: a missing file and a
// missing folder on the way are different errors.
enum class DirectoryOnTheWay { kPresent, kMissing };

// The viewer's error number for an error code of this host's file calls (errno).
[[nodiscard]] int hostErrorNumber(int host_error,
                                  DirectoryOnTheWay directory = DirectoryOnTheWay::kPresent);

}  // namespace zelk
