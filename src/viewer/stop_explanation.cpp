/*
 * Turns the cause of an error stop into one line of text and writes it to a stream. The number and
 * its phrase are built first in a fixed array, and the name of what failed is appended when there
 * is one. That name is put together from the viewer's state at the time of the call, so the viewer
 * must still hold what its run left. Writing needs the heap only to name a subject, and falls back
 * on the bare meaning when an allocation fails.
 */
#include "viewer/stop_explanation.h"

#include <array>
#include <cmath>
#include <new>
#include <string_view>

#include "core/errors/error_meaning.h"
#include "core/files/magazine_files.h"
#include "core/files/text_file.h"
#include "core/text/cp437.h"
#include "core/text/utf8.h"

namespace zelk {

namespace {

constexpr std::string_view kProgramName = "zelkview";
// The program's name, the number and the longest phrase, with room to spare.
constexpr std::size_t kMeaningCapacity = 160;

// A number without an entry gives an empty phrase, for which meaningLine ends the line after the
// number.
std::string_view phraseOf(int error_number) {
    const ErrorMeaning* meaning = findErrorMeaning(error_number);
    return meaning == nullptr ? std::string_view() : meaning->phrase;
}

// "zelkview: error 14: out of memory", made in place; its length, or -1.
int meaningLine(std::array<char, kMeaningCapacity>& line, int error_number) {
    const std::string_view phrase = phraseOf(error_number);
    // The views need not end in a null, so "%.*s" is given their sizes, as the int that a
    // precision must be.
    const auto size = static_cast<int>(phrase.size());
    const auto name_size = static_cast<int>(kProgramName.size());
    if (phrase.empty()) {
        return std::snprintf(line.data(), line.size(), "%.*s: error %d\n", name_size,
                             kProgramName.data(), error_number);
    }
    return std::snprintf(line.data(), line.size(), "%.*s: error %d: %.*s\n", name_size,
                         kProgramName.data(), error_number, size, phrase.data());
}

// Text of nothing but blanks gives an empty string, since no last character is found to keep.
std::string withoutTrailingBlanks(std::string_view text) {
    const std::size_t end = text.find_last_not_of(' ');
    return std::string(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

}  // namespace

std::string StopExplanation::line() const {
    const StopCause& cause = viewer_.stopCause();
    if (cause.error_number == 0) return {};
    const std::string named = subject();
    std::array<char, kMeaningCapacity> meaning{};
    const int length = meaningLine(meaning, cause.error_number);
    if (length <= 0) return {};
    // Without its line end, to add what failed.
    std::string line(meaning.data(), static_cast<std::size_t>(length) - 1);
    if (!named.empty()) line += ": " + safeForTerminal(named);
    return line + "\n";
}

void StopExplanation::write(std::FILE* stream) const {
    const StopCause& cause = viewer_.stopCause();
    if (cause.error_number == 0) return;
    // A stop for kOutOfStringSpace has kNone as its subject, so it goes straight to the array
    // below.
    if (cause.subject != StopCause::Subject::kNone) {
        try {
            const std::string text = line();
            std::fputs(text.c_str(), stream);
            // Returning here keeps the meaning from being written a second time.
            return;
        } catch (const std::bad_alloc&) {
            // The meaning alone, below.
        }
    }
    std::array<char, kMeaningCapacity> meaning{};
    if (meaningLine(meaning, cause.error_number) > 0) std::fputs(meaning.data(), stream);
}

std::string StopExplanation::subject() const {
    switch (viewer_.stopCause().subject) {
        case StopCause::Subject::kDisplay:
            return host_.display;
        case StopCause::Subject::kPrinter:
            return host_.printer;
        case StopCause::Subject::kCatalogue:
            return "catalogue " + shownDirectory() + std::string(kCatalogueFileName);
        case StopCause::Subject::kArticle:
            return articleSubject();
        case StopCause::Subject::kNone:
            break;
    }
    return {};
}

// The file as the catalogue names it, then as it was handed to the host: after the directory,
// its letters a to z in upper case.
std::string StopExplanation::articleSubject() const {
    const ViewerState& state = viewer_.state();
    const float selection = std::nearbyint(state.selection);
    // The range test is negated so that NaN, which fails the comparison, is refused too before the
    // cast to an index.
    if (!(selection >= 1.0f && selection <= static_cast<float>(kLastEntryIndex))) return {};
    const std::string& entry = state.entries[static_cast<std::size_t>(selection)];
    const std::string named = withoutTrailingBlanks(entry.substr(0, kArticleNameCharacters));
    const std::string path = shownDirectory() + cp437ToUtf8(TextFile::preparedName(named));
    const std::string looked = viewer_.stopCause().notFoundByName() ? "looked for " : "";
    return "article \"" + cp437ToUtf8(named) + "\" (" + looked + path + ")";
}

// Code page 437 bytes are converted here; the host's own stay as they are until line() passes the
// whole subject through safeForTerminal.
std::string StopExplanation::shownDirectory() const {
    const std::string& directory = viewer_.state().magazine_directory;
    return viewer_.directoryBytes() == NameBytes::kCodePage437 ? cp437ToUtf8(directory) : directory;
}

}  // namespace zelk
