/*
 * Reads block by block until a read fails or yields nothing; bytes read before an error stay in
 * the result.
 */
#include "support/read_all.h"

#include <cstdint>

namespace zelk::testing {

ReadResult readAll(FileSystem& files, FileHandle handle) {
    ReadResult result;
    std::uint8_t block[128];
    std::size_t got = 0;
    while ((result.error = files.read(handle, block, got)) == 0 && got > 0) {
        result.bytes.append(block, block + got);
    }
    return result;
}

}  // namespace zelk::testing
