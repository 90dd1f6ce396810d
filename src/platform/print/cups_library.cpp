#include "platform/print/cups_library.h"

#include <dlfcn.h>

namespace zelk {

namespace {

constexpr const char* kLibraryName = "libcups.so.2";

const CupsLibrary* load() {
    void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return nullptr;
    static CupsLibrary library;
    bool complete = true;
#define ZELK_CUPS_RESOLVE(name)                                                    \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name)); \
    complete = complete && library.name != nullptr;
    ZELK_CUPS_FUNCTIONS(ZELK_CUPS_RESOLVE)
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
