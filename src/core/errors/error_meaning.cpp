/*
 * Explains error numbers to a reader by looking them up in one constant table, which holds a
 * phrase, a sentence and a mark for whether the viewer raises the number. A check at compile time
 * ties the table to error::kAll, so a number declared there without a row here stops the build.
 * The sentence lookup goes through the row lookup, and the whole table can also be handed out for
 * listing. The table has static lifetime and is never changed, so the pointers and views returned
 * stay valid for the whole run.
 */
#include "core/errors/error_meaning.h"

#include <iterator>

#include "core/errors/error_number.h"

namespace zelk {

namespace {

// Shared by rows marked kNever; their phrases still tell them apart. It stands before the table
// because the rows are built from it at compile time.
constexpr std::string_view kFileOperationFailed =
    "A file operation failed in the system or on a device.";

// The sentences contain no '|', which would end a cell of the README's table.
constexpr ErrorMeaning kMeanings[] = {
    {error::kIllegalFunctionCall, Raised::kHere, "nowhere to show the screen",
     "No screen could be shown: no X11 or Wayland display opened, or there is no terminal "
     "to draw in."},
    {error::kOverflow, Raised::kNever, "a number too large for 16 bits",
     "A row or index was too large for a 16-bit number."},
    {error::kOutOfMemory, Raised::kNever, "out of memory in the system", kFileOperationFailed},
    {error::kSubscriptOutOfRange, Raised::kHere, "more than 100 articles in the catalogue",
     "The catalogue lists more than 100 articles."},
    {error::kOutOfStringSpace, Raised::kHere, "out of memory", "The viewer ran out of memory."},
    {error::kStringTooLong, Raised::kHere, "a line longer than 32,750 characters",
     "A line of the catalogue or of an article is longer than 32,750 characters."},
    {error::kDeviceTimeout, Raised::kHere, "printing timed out",
     "Printing timed out: no print service answered, or there is no printer to print on."},
    {error::kOutOfPaper, Raised::kHere, "the printer is out of paper",
     "The printer is out of paper."},
    {error::kBadFileHandle, Raised::kNever, "bad file handle", kFileOperationFailed},
    {error::kFileNotOpen, Raised::kNever, "file not open", kFileOperationFailed},
    {error::kFileNotFound, Raised::kHere, "file not found",
     "The article file named in the catalogue does not exist."},
    {error::kFileAlreadyOpen, Raised::kNever, "file already open", kFileOperationFailed},
    {error::kDeviceIoError, Raised::kHere, "printer I/O error",
     "The printer reported an I/O error, or the file printed to could not be written."},
    {error::kInputPastEnd, Raised::kHere, "the catalogue ends before its count of entries",
     "The catalogue has fewer entry lines than its count line says, or no count line."},
    {error::kBadFileName, Raised::kHere, "bad file name",
     "A file name is empty or holds a wildcard (* or ?) or a NUL character."},
    {error::kTooManyFiles, Raised::kHere, "too many open files",
     "Too many files are open on this computer."},
    {error::kDeviceUnavailable, Raised::kNever, "device unavailable", kFileOperationFailed},
    {error::kPermissionDenied, Raised::kNever, "permission denied", kFileOperationFailed},
    {error::kDiskNotReady, Raised::kNever, "disk not ready", kFileOperationFailed},
    {error::kDiskMediaError, Raised::kHere, "the disk or an archive could not be read",
     "The disk failed while a file was read, or a member of an archive is corrupt or packed "
     "in a way that cannot be read."},
    {error::kRenameAcrossDisks, Raised::kNever, "rename across disks", kFileOperationFailed},
    {error::kAccessDenied, Raised::kHere, "access denied",
     "Access was denied: no permission, an encrypted member of an archive, or a folder or "
     "device where a file was expected."},
    {error::kPathNotFound, Raised::kHere, "path not found",
     "A folder on the way to the file does not exist, the name holds a drive, or an archive "
     "on the way is damaged."},
};

// Comparing position by position finds a missing, doubled or misplaced row in one pass. The sizes
// are compared first so that the index stays inside both arrays. If the rows for 52 and 53 were
// swapped, for example, the check would fail at index 9.
constexpr bool everyDeclaredNumberHasOneMeaningInOrder() {
    if (std::size(kMeanings) != std::size(error::kAll)) return false;
    for (std::size_t i = 0; i < std::size(kMeanings); ++i) {
        if (kMeanings[i].error_number != error::kAll[i]) return false;
        // An empty sentence would look the same to a caller of errorMeaning as a number that is
        // not declared.
        if (kMeanings[i].phrase.empty() || kMeanings[i].sentence.empty()) return false;
        if (kMeanings[i].sentence.find('|') != std::string_view::npos) return false;
    }
    return true;
}
static_assert(everyDeclaredNumberHasOneMeaningInOrder());

}  // namespace

// The span covers the kNever rows too, so a caller that wants only the errors raised here has to
// test the raised field.
std::span<const ErrorMeaning> errorMeanings() {
    return kMeanings;
}

// The numbers have gaps, so a number cannot serve as an index: 53 stands at index 10. The rows are
// searched from the front instead.
const ErrorMeaning* findErrorMeaning(int error_number) {
    for (const ErrorMeaning& meaning : kMeanings) {
        // The loop variable is a reference, so this is the address of the table's own row; with a
        // copy the pointer would dangle after the return.
        if (meaning.error_number == error_number) return &meaning;
    }
    return nullptr;
}

// Turns the null row into an empty view, so callers need no pointer check: 53 gives the sentence
// about the article file, 8 gives an empty view.
std::string_view errorMeaning(int error_number) {
    const ErrorMeaning* meaning = findErrorMeaning(error_number);
    return meaning == nullptr ? std::string_view() : meaning->sentence;
}

}  // namespace zelk
