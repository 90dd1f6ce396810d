#include "export/export_command.h"

#include <cstdint>
#include <cstdio>
#include <exception>

#include "core/magazine_files.h"
#include "export/site_export.h"
#include "viewer/command_line.h"

namespace zelk {

namespace {

constexpr char kReplacement = '?';
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kFirstMultiByte = 0xC2;
constexpr unsigned char kFirstThreeByte = 0xE0;
constexpr unsigned char kFirstFourByte = 0xF0;
constexpr unsigned char kPastFourByte = 0xF5;
constexpr unsigned char kContinuationMask = 0xC0;
constexpr unsigned char kContinuationMark = 0x80;
constexpr unsigned char kC1Lead = 0xC2;
constexpr unsigned char kLastC1Second = 0x9F;

bool isContinuation(unsigned char byte) {
    return (byte & kContinuationMask) == kContinuationMark;
}

// A message for the terminal: names come from the person and entries from the magazine, and
// a control character or a broken UTF-8 sequence in them could start an escape sequence.
std::string printable(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        if (byte >= kFirstFourByte && byte < kPastFourByte) {
            length = 4;
        } else if (byte >= kFirstThreeByte && byte < kFirstFourByte) {
            length = 3;
        } else if (byte >= kFirstMultiByte && byte < kFirstThreeByte) {
            length = 2;
        }
        bool valid = byte >= kFirstPrintable && byte != kDelete &&
                     (byte < kContinuationMark || length > 1) && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = isContinuation(static_cast<unsigned char>(text[i + k]));
        }
        // U+0080 to U+009F are control characters as well.
        if (valid && length == 2 && byte == kC1Lead &&
            static_cast<unsigned char>(text[i + 1]) <= kLastC1Second)
            valid = false;
        if (valid) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

std::string counted(std::size_t count, std::string_view thing) {
    return std::to_string(count) + " " + std::string(thing) + (count == 1 ? "" : "s");
}

void tell(std::FILE* stream, const std::string& message) {
    std::fprintf(stream, "zelkview: %s\n", printable(message).c_str());
}

}  // namespace

int runExport(FileSystem& files, const std::optional<std::string>& magazine, OutputFolder& out) {
    if (!magazine) {
        tell(stderr, "--export needs the MAGAZINE to export");
        std::fputs("Try 'zelkview --help'.\n", stderr);
        return kUsageExitStatus;
    }
    std::string folder = *magazine;
    if (!folder.empty() && folder.back() != '/') folder += '/';

    ExportSummary summary;
    try {
        summary = SiteExport(files, folder, out).run();
    } catch (const std::exception& failure) {
        tell(stderr, failure.what());
        tell(stderr, out.name() + ": the export was not finished");
        return kExportNotWrittenStatus;
    }
    if (!summary.catalogue_found) {
        tell(stderr, *magazine + ": no " + std::string(kCatalogueFileName) + " in this folder");
        return kUsageExitStatus;
    }
    for (const std::string& failure : summary.failures) tell(stderr, failure);
    const std::string made = out.name() + ": " +
                             counted(static_cast<std::size_t>(summary.articles), "article") + ", " +
                             counted(static_cast<std::size_t>(summary.pages), "page");
    if (summary.failures.empty()) {
        tell(stdout, made);
        return 0;
    }
    tell(stderr, made + "; " + counted(summary.failures.size(), "error stop") +
                     " of the viewer, each on the page where it happens");
    return kExportFailuresStatus;
}

}  // namespace zelk
