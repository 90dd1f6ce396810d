#include "platform/window/stop_report_box.h"

#include <SDL.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace zelk {

namespace {

constexpr const char* kBoxTitle = "ZELK Viewer";
constexpr const char* kRecordVariable = "ZELK_TEST_MESSAGE_BOX";
// The report line (at most 64 characters) and the longest sentence, with room to spare.
constexpr std::size_t kTextCapacity = 512;
constexpr std::array kEndSignals = {SIGINT, SIGTERM, SIGHUP};

int formatted(std::array<char, kTextCapacity>& text, std::string_view report_line,
              std::string_view meaning) {
    const auto clamp = [](std::string_view part) { return static_cast<int>(part.size()); };
    if (meaning.empty()) {
        return std::snprintf(text.data(), text.size(), "%.*s", clamp(report_line),
                             report_line.data());
    }
    return std::snprintf(text.data(), text.size(), "%.*s\n\n%.*s", clamp(report_line),
                         report_line.data(), clamp(meaning), meaning.data());
}

void record(const char* path, const char* text) {
    std::FILE* file = std::fopen(path, "a");
    if (file == nullptr) return;
    std::fprintf(file, "%s\n%s\n", kBoxTitle, text);
    std::fclose(file);
}

}  // namespace

// The text is made in a fixed buffer: the stop may be reporting that memory ran out.
void showStopReportBox(std::string_view report_line, std::string_view meaning) {
    std::array<char, kTextCapacity> text{};
    if (formatted(text, report_line, meaning) < 0) return;
    if (const char* path = std::getenv(kRecordVariable); path != nullptr && *path != '\0') {
        record(path, text.data());
        return;
    }
    // The viewer has ended but for the box: a signal that asks it to end (a person logging
    // out) ends it at once, instead of being noted for a wait that will never come.
    for (const int signal_number : kEndSignals) std::signal(signal_number, SIG_DFL);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kBoxTitle, text.data(), nullptr);
}

}  // namespace zelk
