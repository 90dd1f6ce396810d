#include "core/errors/error_meaning.h"

#include <iterator>

#include "core/errors/error_number.h"

namespace zelk {

namespace {

struct Meaning {
    int error_number;
    std::string_view sentence;
};

constexpr std::string_view kFileOperationFailed =
    "A file operation failed in the system or on a device.";

// Said as a reader who started the viewer from a menu understands it: what went wrong, not
// where in the program.
constexpr Meaning kMeanings[] = {
    {error::kIllegalFunctionCall,
     "No display could be opened, or a screen position fell outside the 80x30 screen."},
    {error::kOverflow, "A row or index was too large for a 16-bit number."},
    {error::kOutOfMemory, kFileOperationFailed},
    {error::kSubscriptOutOfRange, "The catalogue lists more than 100 articles."},
    {error::kOutOfStringSpace, "The viewer ran out of memory."},
    {error::kStringTooLong,
     "A line of the catalogue or of an article is longer than 32,750 characters."},
    {error::kDeviceTimeout,
     "Printing timed out: no print service answered, or there is no printer to print on."},
    {error::kOutOfPaper, "The printer is out of paper."},
    {error::kBadFileHandle, kFileOperationFailed},
    {error::kFileNotOpen, kFileOperationFailed},
    {error::kFileNotFound, "The article file named in the catalogue does not exist."},
    {error::kFileAlreadyOpen, kFileOperationFailed},
    {error::kDeviceIoError,
     "The printer reported an I/O error, or the file printed to could not be written."},
    {error::kInputPastEnd, "The catalogue has fewer entry lines than its count line says."},
    {error::kBadFileName, "A file name is empty or holds a wildcard (* or ?) or a NUL character."},
    {error::kTooManyFiles, "Too many files are open on this computer."},
    {error::kDeviceUnavailable, kFileOperationFailed},
    {error::kPermissionDenied, kFileOperationFailed},
    {error::kDiskNotReady, kFileOperationFailed},
    {error::kDiskMediaError,
     "The disk failed while a file was read, or a member of an archive could not be read."},
    {error::kRenameAcrossDisks, kFileOperationFailed},
    {error::kAccessDenied,
     "Access was denied: no permission, an encrypted member of an archive, or a folder or "
     "device where a file was expected."},
    {error::kPathNotFound,
     "A folder on the way to the file does not exist, or the name holds a drive."},
};

constexpr bool everyDeclaredNumberHasAMeaning() {
    for (const int declared : error::kAll) {
        bool found = false;
        for (const Meaning& meaning : kMeanings) found = found || meaning.error_number == declared;
        if (!found) return false;
    }
    return std::size(kMeanings) == std::size(error::kAll);
}
static_assert(everyDeclaredNumberHasAMeaning());

}  // namespace

std::string_view errorMeaning(int error_number) {
    for (const Meaning& meaning : kMeanings) {
        if (meaning.error_number == error_number) return meaning.sentence;
    }
    return {};
}

}  // namespace zelk
