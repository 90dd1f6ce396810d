#pragma once

#include <span>
#include <string_view>

namespace zelk {

// Whether an error stop of this viewer can end with a number. The others keep their place in
// the numbering of the system the magazines were made for, but nothing here raises them.
enum class Raised { kHere, kNever };

// What an error number of the report line means, said for a reader who sees the report away
// from any manual: what went wrong, not where in the program. One table serves every place that
// says it (the line under the report, the desktop's box, --help, the manual page, the README),
// so they cannot disagree.
struct ErrorMeaning {
    int error_number = 0;
    Raised raised = Raised::kNever;
    // A few words in lower case, to stand after the number in a line: "file not found".
    std::string_view phrase;
    // One sentence, for a message box or a table: "The article file ... does not exist."
    std::string_view sentence;
};

// Every declared number, in increasing order.
std::span<const ErrorMeaning> errorMeanings();
// The row of a number; nullptr for a number that is not declared.
const ErrorMeaning* findErrorMeaning(int error_number);
// Its sentence; empty for a number that is not declared.
std::string_view errorMeaning(int error_number);

}  // namespace zelk
