#include "platform/zip/zip_library.h"

#include "platform/posix/shared_library.h"

namespace zelk {

namespace {

constexpr const char* kLibraryName = "libzip.so.4";

const ZipLibrary* load() {
    void* handle = loadSharedLibrary(kLibraryName);
    if (handle == nullptr) return nullptr;
    static ZipLibrary library;
#define ZELK_ZIP_RESOLVE(name) &&resolveSymbol(handle, #name, library.name)
    const bool complete = true ZELK_ZIP_FUNCTIONS(ZELK_ZIP_RESOLVE);
#undef ZELK_ZIP_RESOLVE
    // Loaded for the rest of the run: the archives it opened stay open.
    return complete ? &library : nullptr;
}

}  // namespace

const ZipLibrary* zipLibrary() {
    static const ZipLibrary* const library = load();
    return library;
}

}  // namespace zelk
