// Preloaded into a program under test (LD_PRELOAD): once the program has opened a file whose
// name ends with the text of ZELK_FAIL_ALLOCATIONS_AFTER_OPENING, every allocation fails, as
// when memory has run out for good. Everything else passes through unchanged.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>

#include <atomic>
#include <cerrno>
#include <cstring>

extern "C" {
// The glibc allocator is reached under its internal names because a dlsym lookup may itself
// allocate and so call back into the malloc defined here. Blocks still come from glibc's own heap,
// so the ordinary free fits them.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

constexpr const char* kTriggerVariable = "ZELK_FAIL_ALLOCATIONS_AFTER_OPENING";

// Needs no run-time initialisation, so an allocation made very early in the start-up of the
// program already reads false. Nothing sets it back to false.
std::atomic<bool> g_failing{false};

// Compares the end of the path: "/tmp/a/VIEW.DAT" has 15 characters and the trigger "VIEW.DAT" 8,
// so the comparison starts at offset 7. An empty trigger is turned away first because it would
// match every path.
void noteOpened(const char* path) {
    const char* trigger = getenv(kTriggerVariable);
    if (trigger == nullptr || *trigger == '\0' || path == nullptr) return;
    const std::size_t path_length = std::strlen(path);
    const std::size_t trigger_length = std::strlen(trigger);
    // Without the length test, a path shorter than the trigger would make the pointer start before
    // the path.
    if (path_length >= trigger_length &&
        std::strcmp(path + path_length - trigger_length, trigger) == 0) {
        g_failing = true;
    }
}

void* failed() {
    errno = ENOMEM;
    return nullptr;
}

using Open = int (*)(const char*, int, ...);
using OpenAt = int (*)(int, const char*, int, ...);

// Runs after the real open, so allocations made inside that call still succeed; a failed open
// changes nothing.
int opened(int fd, const char* path) {
    if (fd >= 0) noteOpened(path);
    return fd;
}

int modeArgument(int flags, va_list arguments) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(arguments, int) : 0;
}

}  // namespace

extern "C" {

void* malloc(size_t size) noexcept {
    return g_failing ? failed() : __libc_malloc(size);
}

void* calloc(size_t count, size_t size) noexcept {
    return g_failing ? failed() : __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) noexcept {
    // In glibc, a resize of a live block to size 0 releases it, so it goes through even while
    // allocations fail. A refused resize leaves the old block valid and still owned by the caller.
    return g_failing && size != 0 ? failed() : __libc_realloc(pointer, size);
}

void* memalign(size_t alignment, size_t size) noexcept {
    return g_failing ? failed() : __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept {
    return memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size) noexcept {
    // posix_memalign reports failure through its return value, so failed() with its errno does not
    // fit here.
    if (g_failing) return ENOMEM;
    *result = __libc_memalign(alignment, size);
    return *result != nullptr ? 0 : ENOMEM;
}

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const int mode = modeArgument(flags, arguments);
    va_end(arguments);
    // RTLD_NEXT finds the next definition after this library, where the plain name would lead back
    // to this function. The static keeps the result, so the lookup happens once.
    static const auto next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
    return opened(next(path, flags, mode), path);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const int mode = modeArgument(flags, arguments);
    va_end(arguments);
    static const auto next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open64"));
    return opened(next(path, flags, mode), path);
}

int openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const int mode = modeArgument(flags, arguments);
    va_end(arguments);
    static const auto next = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, "openat"));
    return opened(next(folder, path, flags, mode), path);
}

}  // extern "C"
