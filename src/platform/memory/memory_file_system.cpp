#include "platform/memory/memory_file_system.h"

#include <algorithm>
#include <cstring>

#include "core/error_number.h"

namespace zelk {

namespace {

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return upper(x) == upper(y); });
}

// DOS matching: * takes the rest of the name part (or extension), ? any one character.
bool matchPart(std::string_view mask, std::string_view name) {
    std::size_t n = 0;
    for (std::size_t m = 0; m < mask.size(); ++m) {
        if (mask[m] == '*') return true;
        if (mask[m] == '?') {
            if (n < name.size()) ++n;
            continue;
        }
        if (n >= name.size() || upper(mask[m]) != upper(name[n])) return false;
        ++n;
    }
    return n == name.size();
}

std::pair<std::string_view, std::string_view> splitExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

}  // namespace

bool MemoryFileSystem::matches(std::string_view mask, std::string_view name) {
    const auto [mask_base, mask_extension] = splitExtension(mask);
    const auto [name_base, name_extension] = splitExtension(name);
    return matchPart(mask_base, name_base) && matchPart(mask_extension, name_extension);
}

void MemoryFileSystem::addFile(std::string name, std::string bytes) {
    files_[std::move(name)].bytes = std::move(bytes);
}

void MemoryFileSystem::failOpen(std::string name, int error_number) {
    files_[std::move(name)].open_error = error_number;
}

void MemoryFileSystem::failReadAfter(std::string name, std::size_t bytes, int error_number) {
    Entry& entry = files_[std::move(name)];
    entry.fail_read_after = bytes;
    entry.read_error = error_number;
}

const std::string* MemoryFileSystem::findName(std::string_view name) const {
    for (const auto& [stored, entry] : files_) {
        if (sameName(stored, name)) return &stored;
    }
    return nullptr;
}

std::string MemoryFileSystem::findFirst(std::string_view mask) {
    if (mask.find('\0') != std::string_view::npos) return {};
    const auto slash = mask.find_last_of("\\/");
    const std::string_view directory =
        slash == std::string_view::npos ? std::string_view() : mask.substr(0, slash + 1);
    const std::string_view pattern =
        slash == std::string_view::npos ? mask : mask.substr(slash + 1);
    for (const auto& [stored, entry] : files_) {
        const std::string_view name(stored);
        if (name.size() < directory.size() ||
            !sameName(name.substr(0, directory.size()), directory))
            continue;
        const std::string_view rest = name.substr(directory.size());
        if (rest.find_first_of("\\/") != std::string_view::npos) continue;
        if (entry.open_error == 0 && matches(pattern, rest)) return std::string(rest);
    }
    return {};
}

int MemoryFileSystem::openForReading(std::string_view name, FileHandle& handle) {
    const std::string* stored =
        name.find('\0') == std::string_view::npos ? findName(name) : nullptr;
    if (stored == nullptr) return error::kFileNotFound;
    const Entry& entry = files_.at(*stored);
    if (entry.open_error != 0) return entry.open_error;
    handle = next_handle_++;
    handles_[handle] = Handle{&entry, 0};
    ++opens_;
    return 0;
}

int MemoryFileSystem::read(FileHandle handle, std::span<std::uint8_t> buffer,
                           std::size_t& bytes_read) {
    bytes_read = 0;
    auto found = handles_.find(handle);
    if (found == handles_.end()) return error::kBadFileHandle;
    Handle& open = found->second;
    if (open.position >= open.entry->fail_read_after) return open.entry->read_error;
    const std::size_t available =
        open.entry->bytes.size() - std::min(open.position, open.entry->bytes.size());
    bytes_read = std::min(available, buffer.size());
    std::memcpy(buffer.data(), open.entry->bytes.data() + open.position, bytes_read);
    open.position += bytes_read;
    return 0;
}

int MemoryFileSystem::close(FileHandle handle) {
    return handles_.erase(handle) == 1 ? 0 : error::kBadFileHandle;
}

}  // namespace zelk
