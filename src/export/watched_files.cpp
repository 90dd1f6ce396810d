/*
 * Passes file calls on to another file system, putting the folder before each name searched for or
 * opened, and notes what is opened and closed.
 */
#include "export/watched_files.h"

namespace zelk {

std::string WatchedFiles::findFirst(std::string_view mask) {
    return files_.findFirst(folder_ + std::string(mask));
}

int WatchedFiles::openForReading(std::string_view name, FileHandle& handle) {
    const int result = files_.openForReading(folder_ + std::string(name), handle);
    if (result == 0) {
        // A failed open leaves all the notes as they were.
        ++opens_;
        open_.insert(handle);
        last_opened_ = std::string(name);
        last_opened_location_ = files_.locationOf(handle);
    }
    return result;
}

int WatchedFiles::read(FileHandle handle, std::span<std::uint8_t> buffer, std::size_t& bytes_read) {
    return files_.read(handle, buffer, bytes_read);
}

int WatchedFiles::close(FileHandle handle) {
    // The handle is forgotten whatever result close gives.
    open_.erase(handle);
    return files_.close(handle);
}

}  // namespace zelk
