#include "platform/browser/page_file_system.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "core/errors/error_number.h"
#include "platform/browser/page_bridge.h"

namespace zelk {
namespace {

constexpr char kSeparator = '/';

// A file's path as the memory file system keeps it: from the top, with / between folders.
std::string pathOf(const ResolvedName& name) {
    if (name.folder.empty()) return name.name;
    return name.folder + kSeparator + name.name;
}

// A damaged member is a disk that cannot be read; memory that runs out is the viewer's own
// number for it, wherever it runs out.
int errorFor(page::MemberFault fault) {
    switch (fault) {
        case page::MemberFault::kNone:
            return 0;
        case page::MemberFault::kDamaged:
            return error::kDiskMediaError;
        case page::MemberFault::kOutOfMemory:
            return error::kOutOfStringSpace;
    }
    return error::kDiskMediaError;
}

}  // namespace

void PageFileSystem::addMember(std::string path, int member) {
    addFile(path, std::string());
    members_[std::move(path)] = member;
}

bool PageFileSystem::setCurrentFolder(std::string_view path) {
    const std::optional<std::string> magazine = findMagazine(path);
    if (!magazine) return false;
    current_folder_ = hostFolder(*magazine);
    return true;
}

int PageFileSystem::openResolved(const ResolvedName& name, FileHandle& handle) {
    const auto member = members_.find(pathOf(name));
    if (member == members_.end()) return MemoryFileSystem::openResolved(name, handle);
    // Made before the file is open, so that memory running out leaves nothing open.
    OpenMember opened;
    if (const int failure = MemoryFileSystem::openResolved(name, handle); failure != 0) {
        return failure;
    }
    try {
        open_members_.emplace(handle, std::move(opened));
    } catch (...) {
        static_cast<void>(MemoryFileSystem::close(handle));
        throw;
    }
    if (const int failure = errorFor(page::openMember(handle, member->second)); failure != 0) {
        open_members_.erase(handle);
        static_cast<void>(MemoryFileSystem::close(handle));
        return failure;
    }
    return 0;
}

int PageFileSystem::read(FileHandle handle, std::span<std::uint8_t> buffer,
                         std::size_t& bytes_read) {
    const auto found = open_members_.find(handle);
    if (found == open_members_.end()) return MemoryFileSystem::read(handle, buffer, bytes_read);
    bytes_read = 0;
    OpenMember& open = found->second;
    if (open.position == open.filled) {
        const page::MemberRead got = page::readMember(handle, open.buffer);
        if (got.fault != page::MemberFault::kNone) return errorFor(got.fault);
        open.filled = std::min(got.bytes, open.buffer.size());
        open.position = 0;
    }
    bytes_read = std::min(buffer.size(), open.filled - open.position);
    std::memcpy(buffer.data(), open.buffer.data() + open.position, bytes_read);
    open.position += bytes_read;
    return 0;
}

int PageFileSystem::close(FileHandle handle) {
    if (open_members_.erase(handle) > 0) page::closeMember(handle);
    return MemoryFileSystem::close(handle);
}

}  // namespace zelk
