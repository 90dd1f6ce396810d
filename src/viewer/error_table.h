#pragma once

#include <string>

namespace zelk {

// The table of error numbers (core/errors/error_meaning.h) in the forms the documents take it,
// so that every document lists exactly the numbers an error stop can end with, in the same words.

// The error numbers among the exit statuses of --help: one line each, the number and its phrase.
std::string errorStatusesForUsage();
// The manual page's list of error numbers, in scdoc: the number, then its sentence indented.
std::string errorNumbersForManualPage();
// The README's table, in Markdown: "| error | meaning |" and a row for each number, then the
// line that names the numbers never raised.
std::string errorTableForReadme();

}  // namespace zelk
