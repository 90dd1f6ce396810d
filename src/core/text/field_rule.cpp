/*
 * Finds one field's ends with string searches and returns a copy; a blank line gives an empty
 * text.
 */
#include "core/text/field_rule.h"

namespace zelk {

namespace {

constexpr std::string_view kLeadingSkipped = " \t\n";
constexpr char kFieldQuote = '"';
constexpr char kFieldEnd = ',';

}  // namespace

std::string directoryField(std::string_view typed_line) {
    const std::size_t start = typed_line.find_first_not_of(kLeadingSkipped);
    if (start == std::string_view::npos) return {};
    if (typed_line[start] == kFieldQuote) {
        const std::string_view quoted = typed_line.substr(start + 1);
        // Without a closing quote, find gives npos and substr keeps the rest of the line. Commas
        // inside quotes stay.
        return std::string(quoted.substr(0, quoted.find(kFieldQuote)));
    }
    const std::string_view field = typed_line.substr(start);
    return std::string(field.substr(0, field.find(kFieldEnd)));
}

}  // namespace zelk
