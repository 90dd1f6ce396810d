/*
 * Checks the table that turns the host's errno values into the viewer's error numbers, each row
 * giving an errno, whether the directory on the way was there, and the number expected.
 */
#include "platform/posix/host_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "core/error_number.h"

namespace zelk {
namespace {

TEST(HostErrors, EachHostErrorHasItsNumber) {
    struct Case {
        int host_error;
        // Changes the answer for ENOENT alone: 'file not found' when the directory is present,
        // 'path not found' when it is missing.
        DirectoryOnTheWay directory;
        int error_number;
    };
    const auto present = DirectoryOnTheWay::kPresent;
    // Several host errors share one number, so the mapping cannot be reversed. Even 0, which is no
    // error, gets the fallback number, so callers must test for success before they ask.
    const Case cases[] = {
        {ENOENT, present, error::kFileNotFound},
        {ENOENT, DirectoryOnTheWay::kMissing, error::kPathNotFound},
        {ENOTDIR, present, error::kPathNotFound},
        {ELOOP, present, error::kPathNotFound},
        {ENAMETOOLONG, present, error::kPathNotFound},
        {EACCES, present, error::kAccessDenied},
        {EPERM, present, error::kAccessDenied},
        {EMFILE, present, error::kTooManyFiles},
        {ENFILE, present, error::kTooManyFiles},
        {EIO, present, error::kDiskMediaError},
        // Only a missing file turns into a missing folder.
        {EIO, DirectoryOnTheWay::kMissing, error::kDiskMediaError},
        // Anything else is a refusal.
        {EBUSY, present, error::kAccessDenied},
        {EINVAL, present, error::kAccessDenied},
        {EROFS, present, error::kAccessDenied},
        {0, present, error::kAccessDenied},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::strerror(test.host_error));
        EXPECT_EQ(hostErrorNumber(test.host_error, test.directory), test.error_number);
    }
}

}  // namespace
}  // namespace zelk
