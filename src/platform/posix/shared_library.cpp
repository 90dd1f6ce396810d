#include "platform/posix/shared_library.h"

#include <dlfcn.h>

#include <array>
#include <cerrno>
#include <new>
#include <string_view>

namespace zelk {

namespace {

// What the system's loader says when a load fails for want of memory: mapping a segment fails
// when the address space is used up, the rest when its own allocations fail. Its small fixed
// area for thread data running full is no shortage of memory, though its message reads like one.
constexpr std::array<std::string_view, 4> kMemoryMessages = {
    "failed to map segment",
    "cannot allocate memory",
    "out of memory",
    "cannot create shared object descriptor",
};
constexpr std::string_view kThreadDataFull = "static tls";

bool containsIgnoringCase(std::string_view text, std::string_view part) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (std::size_t start = 0; start + part.size() <= text.size(); ++start) {
        std::size_t matched = 0;
        while (matched < part.size() && lower(text[start + matched]) == part[matched]) ++matched;
        if (matched == part.size()) return true;
    }
    return false;
}

}  // namespace

void* loadSharedLibrary(const char* name) {
    errno = 0;
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr && (errno == ENOMEM || loadFailedForMemory(dlerror()))) {
        throw std::bad_alloc();
    }
    return handle;
}

void* findSymbol(void* library, const char* name) {
    return dlsym(library, name);
}

bool loadFailedForMemory(const char* loader_message) {
    if (loader_message == nullptr || containsIgnoringCase(loader_message, kThreadDataFull)) {
        return false;
    }
    for (const std::string_view message : kMemoryMessages) {
        if (containsIgnoringCase(loader_message, message)) return true;
    }
    return false;
}

}  // namespace zelk
