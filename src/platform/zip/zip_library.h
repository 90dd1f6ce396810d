#pragma once

#include <zip.h>

namespace zelk {

// The archive library, loaded the first time a file turns out to hold a ZIP archive. Linked, it
// would bring its cryptography and compression libraries into every run, a tenth of the
// viewer's memory, also where no archive is ever opened.
// clang-format off
#define ZELK_ZIP_FUNCTIONS(X) \
    X(zip_compression_method_supported) \
    X(zip_discard) \
    X(zip_error_clear) \
    X(zip_error_code_zip) \
    X(zip_error_fini) \
    X(zip_error_init) \
    X(zip_fclose) \
    X(zip_file_get_error) \
    X(zip_fopen_index) \
    X(zip_fread) \
    X(zip_get_error) \
    X(zip_get_name) \
    X(zip_get_num_entries) \
    X(zip_open_from_source) \
    X(zip_source_free) \
    X(zip_source_function_create) \
    X(zip_stat_index) \
    X(zip_stat_init)
// clang-format on

struct ZipLibrary {
#define ZELK_ZIP_POINTER(name) decltype(&::name) name = nullptr;
    ZELK_ZIP_FUNCTIONS(ZELK_ZIP_POINTER)
#undef ZELK_ZIP_POINTER
};

// The loaded library, or nullptr when this host has none: archives are then plain files.
// Throws std::bad_alloc when the library is there but memory ran out while it was loaded.
const ZipLibrary* zipLibrary();

// The library once an archive is open: every archive was opened through it.
inline const ZipLibrary& openedZipLibrary() {
    return *zipLibrary();
}

}  // namespace zelk
