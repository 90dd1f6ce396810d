#include "platform/posix/host_errors.h"

#include <cerrno>

#include "core/errors/error_number.h"

namespace zelk {

namespace {

struct HostError {
    int host_error;
    int error_number;
};

// The nearest meaning the magazine's home system had for each condition; whatever is not
// listed was a refusal there too.
constexpr HostError kHostErrors[] = {
    {ENOENT, error::kFileNotFound}, {ENOTDIR, error::kPathNotFound},
    {ELOOP, error::kPathNotFound},  {ENAMETOOLONG, error::kPathNotFound},
    {EACCES, error::kAccessDenied}, {EPERM, error::kAccessDenied},
    {EMFILE, error::kTooManyFiles}, {ENFILE, error::kTooManyFiles},
    {EIO, error::kDiskMediaError},
};

constexpr int kAnyOtherHostError = error::kAccessDenied;

}  // namespace

int hostErrorNumber(int host_error, DirectoryOnTheWay directory) {
    if (host_error == ENOENT && directory == DirectoryOnTheWay::kMissing) {
        return error::kPathNotFound;
    }
    for (const HostError& entry : kHostErrors) {
        if (entry.host_error == host_error) return entry.error_number;
    }
    return kAnyOtherHostError;
}

}  // namespace zelk
