#include "platform/zip/zip_errors.h"

#include <zip.h>

#include "core/errors/error_number.h"

namespace zelk {

namespace {

struct ZipError {
    int zip_error;
    int error_number;
};

// A member the viewer may not read is refused as a file without permission would be. Memory
// that runs out has one number wherever the viewer meets the shortage, in the library as in
// its own code. Every other failure is data that cannot be read back as it was written (a
// bad stream, a wrong check sum, a header that does not fit, a method no one here decodes),
// which the magazine's home system reported as a disk that failed.
constexpr ZipError kZipErrors[] = {
    {ZIP_ER_NOPASSWD, error::kAccessDenied},
    {ZIP_ER_WRONGPASSWD, error::kAccessDenied},
    {ZIP_ER_ENCRNOTSUPP, error::kAccessDenied},
    {ZIP_ER_MEMORY, error::kOutOfStringSpace},
};

constexpr int kAnyOtherZipError = error::kDiskMediaError;

}  // namespace

int zipErrorNumber(int zip_error) {
    for (const ZipError& entry : kZipErrors) {
        if (entry.zip_error == zip_error) return entry.error_number;
    }
    return kAnyOtherZipError;
}

}  // namespace zelk
