// Preloaded into a program under test (LD_PRELOAD): as the program ends, its address space as
// /proc/self/maps lists it is copied to the file ZELK_TEST_MAPS_AT_EXIT names, so a test can
// see which libraries a run that ends at once (--help, --export) had mapped by its end.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

constexpr const char* kTargetVariable = "ZELK_TEST_MAPS_AT_EXIT";

__attribute__((destructor)) void copyMapsAtExit() {
    const char* target = getenv(kTargetVariable);
    if (target == nullptr || *target == '\0') return;
    const int in = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    const int out = open(target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    char buffer[4096];
    ssize_t count = 0;
    while (in >= 0 && out >= 0 && (count = read(in, buffer, sizeof buffer)) > 0) {
        if (write(out, buffer, static_cast<size_t>(count)) != count) break;
    }
    if (in >= 0) close(in);
    if (out >= 0) close(out);
}

}  // namespace
