/*
 * Writes the list from errorMeanings() in three forms: plain text for --help, scdoc source for the
 * manual page and a Markdown table for the readme. Errors marked Raised::kHere get an entry in
 * each; the others appear only in the readme, as bare numbers.
 */
#include "viewer/error_table.h"

#include <string_view>

#include "core/errors/error_meaning.h"

namespace zelk {

namespace {

// The same width as the "  other    " column that the usage text writes by hand above these lines.
constexpr std::size_t kUsageNumberColumns = 11;

// A backslash before each character that would otherwise start markup.
std::string escaped(std::string_view text, std::string_view markup) {
    std::string out;
    for (const char c : text) {
        if (markup.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

// scdoc takes * and _ as the start of bold and underlined text.
std::string forScdoc(std::string_view text) {
    // The backslash is in the set too, so one in the text doesn't escape the character after it.
    return escaped(text, "\\*_");
}

std::string forMarkdown(std::string_view text) {
    return escaped(text, "\\*_`");
}

}  // namespace

std::string errorStatusesForUsage() {
    std::string text;
    for (const ErrorMeaning& meaning : errorMeanings()) {
        if (meaning.raised != Raised::kHere) continue;
        std::string number = "  " + std::to_string(meaning.error_number);
        number.resize(kUsageNumberColumns, ' ');
        text += number + std::string(meaning.phrase) + "\n";
    }
    return text;
}

std::string errorNumbersForManualPage() {
    std::string text;
    for (const ErrorMeaning& meaning : errorMeanings()) {
        if (meaning.raised != Raised::kHere) continue;
        // Puts a blank line between entries, but none before the first.
        if (!text.empty()) text += "\n";
        text += "*" + std::to_string(meaning.error_number) + "*\n\t" + forScdoc(meaning.sentence) +
                "\n";
    }
    return text;
}

std::string errorTableForReadme() {
    std::string table = "| error | meaning |\n| --- | --- |\n";
    std::string never;
    for (const ErrorMeaning& meaning : errorMeanings()) {
        const std::string number = std::to_string(meaning.error_number);
        if (meaning.raised == Raised::kHere) {
            table += "| " + number + " | " + forMarkdown(meaning.sentence) + " |\n";
        } else {
            never += (never.empty() ? "" : ", ") + number;
        }
    }
    const std::size_t last = never.rfind(", ");
    // Turns "1, 2, 3" into "1, 2 and 3"; a single number has no comma and stays as it is.
    if (last != std::string::npos) never.replace(last, 2, " and ");
    return table + "\nThe other declared numbers are never raised on this host: " + never + ".\n";
}

}  // namespace zelk
