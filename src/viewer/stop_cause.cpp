#include "viewer/stop_cause.h"

#include "core/errors/error_number.h"

namespace zelk {

namespace {

// Only printing raises these.
constexpr bool isPrinterFault(int error_number) {
    return error_number == error::kDeviceTimeout || error_number == error::kOutOfPaper ||
           error_number == error::kDeviceIoError;
}

StopCause::Subject subjectOf(int error_number, ViewerStage stage) {
    using Subject = StopCause::Subject;
    // Memory that ran out says so alone: naming anything would take memory.
    if (error_number == error::kOutOfStringSpace) return Subject::kNone;
    if (isPrinterFault(error_number)) return Subject::kPrinter;
    switch (stage) {
        case ViewerStage::kOpeningDisplay:
            return Subject::kDisplay;
        // The contents fail only on the entries the catalogue's count gave them.
        case ViewerStage::kCatalogue:
        case ViewerStage::kContents:
            return Subject::kCatalogue;
        case ViewerStage::kArticle:
            return Subject::kArticle;
        case ViewerStage::kTitle:
        case ViewerStage::kPrompt:
            break;
    }
    return Subject::kNone;
}

}  // namespace

StopCause StopCause::of(int error_number, int location, ViewerStage stage) {
    return {error_number, location, subjectOf(error_number, stage)};
}

bool StopCause::notFoundByName() const {
    return error_number == error::kFileNotFound || error_number == error::kPathNotFound ||
           error_number == error::kBadFileName;
}

}  // namespace zelk
