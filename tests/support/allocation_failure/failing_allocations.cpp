// Preloaded into a program under test (LD_PRELOAD): once the program has opened a file whose
// name ends with the text of ZELK_FAIL_ALLOCATIONS_AFTER_OPENING, every allocation fails, as
// when memory has run out for good; with ZELK_FAIL_ALLOCATIONS_FROM=N the first N after the
// opening still succeed, so that a test can make each allocation on a path the first to fail.
// Once it has opened a file whose name ends with the text of ZELK_END_SIGNAL_AFTER_OPENING,
// the program gets SIGTERM, as when a person ends it while it works on that file. Everything
// else passes through unchanged.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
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
constexpr const char* kSparedVariable = "ZELK_FAIL_ALLOCATIONS_FROM";
constexpr const char* kSignalVariable = "ZELK_END_SIGNAL_AFTER_OPENING";

std::atomic<bool> g_failing{false};
// Allocations that still succeed once failing began.
std::atomic<long> g_spared{0};
std::atomic<bool> g_signalled{false};

bool endsWithVariable(const char* path, const char* variable) {
    const char* trigger = getenv(variable);
    if (trigger == nullptr || *trigger == '\0' || path == nullptr) return false;
    const std::size_t path_length = std::strlen(path);
    const std::size_t trigger_length = std::strlen(trigger);
    return path_length >= trigger_length &&
           std::strcmp(path + path_length - trigger_length, trigger) == 0;
}

void noteOpened(const char* path) {
    if (!g_failing && endsWithVariable(path, kTriggerVariable)) {
        const char* spared = getenv(kSparedVariable);
        g_spared = spared == nullptr ? 0 : atol(spared);
        g_failing = true;
    }
    if (!g_signalled && endsWithVariable(path, kSignalVariable)) {
        g_signalled = true;
        raise(SIGTERM);
    }
}

// Whether this allocation fails: every one once failing began, but the spared ones.
bool failsNow() {
    if (!g_failing) return false;
    return g_spared.fetch_sub(1) <= 0;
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
    return failsNow() ? failed() : __libc_malloc(size);
}

void* calloc(size_t count, size_t size) noexcept {
    return failsNow() ? failed() : __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) noexcept {
    return size != 0 && failsNow() ? failed() : __libc_realloc(pointer, size);
}

void* memalign(size_t alignment, size_t size) noexcept {
    return failsNow() ? failed() : __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept {
    return memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size) noexcept {
    if (failsNow()) return ENOMEM;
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
