#include "platform/print/cups_library.h"

#include "platform/posix/shared_library.h"

namespace zelk {

namespace {

constexpr const char* kLibraryName = "libcups.so.2";

const CupsLibrary* load() {
    // A library that could not be mapped for want of memory is no missing printer: the load
    // throws, and the viewer reports the memory shortage instead of a time-out.
    void* handle = loadSharedLibrary(kLibraryName);
    if (handle == nullptr) return nullptr;
    static CupsLibrary library;
#define ZELK_CUPS_RESOLVE(name) &&resolveSymbol(handle, #name, library.name)
    const bool complete = true ZELK_CUPS_FUNCTIONS(ZELK_CUPS_RESOLVE);
#undef ZELK_CUPS_RESOLVE
    // The library stays loaded for the rest of the run: the port may print again.
    return complete ? &library : nullptr;
}

}  // namespace

const CupsLibrary* cupsLibrary() {
    static const CupsLibrary* const library = load();
    return library;
}

}  // namespace zelk
