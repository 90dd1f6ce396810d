#pragma once

// The error numbers of the report line. They keep the numbering of the system the magazines were
// made for, so a report reads the same on every host.
namespace zelk::error {

inline constexpr int kIllegalFunctionCall = 5;  // cursor or block off the screen, no display
inline constexpr int kOverflow = 6;             // a real too large for a 16-bit row or index
inline constexpr int kOutOfMemory = 7;
inline constexpr int kSubscriptOutOfRange = 9;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kStringTooLong = 15;
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kOutOfPaper = 27;
inline constexpr int kBadFileHandle = 51;
inline constexpr int kFileNotOpen = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kRenameAcrossDisks = 74;
inline constexpr int kAccessDenied = 75;
inline constexpr int kPathNotFound = 76;

// Every number above, for checks that a run ended only with a declared number.
inline constexpr int kAll[] = {
    kIllegalFunctionCall, kOverflow,         kOutOfMemory,   kSubscriptOutOfRange,
    kOutOfStringSpace,    kStringTooLong,    kDeviceTimeout, kOutOfPaper,
    kBadFileHandle,       kFileNotOpen,      kFileNotFound,  kFileAlreadyOpen,
    kDeviceIoError,       kInputPastEnd,     kBadFileName,   kTooManyFiles,
    kDeviceUnavailable,   kPermissionDenied, kDiskNotReady,  kDiskMediaError,
    kRenameAcrossDisks,   kAccessDenied,     kPathNotFound,
};

// Whether a number is one of the above, for checks that a run ended only by a declared way.
constexpr bool isDeclared(int number) {
    for (const int declared : kAll) {
        if (declared == number) return true;
    }
    return false;
}

}  // namespace zelk::error
