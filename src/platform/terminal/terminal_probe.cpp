#include "platform/terminal/terminal_probe.h"

#include <algorithm>

namespace zelk {

namespace {

// The smallest RGB image there is, asked about without being stored: a terminal that draws
// kitty graphics answers OK; one that does not ignores it.
constexpr std::string_view kGraphicsQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr std::string_view kTextAreaPixelsQuestion = "\x1b[14t";
constexpr std::string_view kCellPixelsQuestion = "\x1b[16t";
// XTSMGRAPHICS: read (1) the sixel picture's largest size (2). xterm answers only with a
// value given as well, which a read ignores: with two parameters it stays silent.
constexpr std::string_view kGraphicsLimitQuestion = "\x1b[?2;1;0S";
constexpr std::string_view kDeviceAttributesQuestion = "\x1b[c";
// In the device attributes, after the terminal's class: the feature number of sixel graphics.
constexpr int kSixelFeature = 4;

}  // namespace

std::string TerminalProbe::questions() const {
    if (requested_ == TerminalMode::kCells) return {};
    std::string out;
    if (requested_ == TerminalMode::kAuto) out += kGraphicsQuery;
    out += kTextAreaPixelsQuestion;
    out += kCellPixelsQuestion;
    if (requested_ != TerminalMode::kKitty) out += kGraphicsLimitQuestion;
    out += kDeviceAttributesQuestion;
    return out;
}

bool TerminalProbe::take(const TerminalReply& reply) {
    // The size answers carry two numbers; one that does not is no answer.
    const bool pair = reply.numbers.size() == 2;
    const int first = pair ? reply.numbers[0] : 0;
    const int second = pair ? reply.numbers[1] : 0;
    switch (reply.kind) {
        case TerminalReply::Kind::kGraphicsOk:
            graphics_ok_ = true;
            return false;
        case TerminalReply::Kind::kGraphicsError:
            return false;
        case TerminalReply::Kind::kTextAreaPixels:
            text_area_height_px_ = first;
            text_area_width_px_ = second;
            return false;
        case TerminalReply::Kind::kCellPixels:
            cell_height_px_ = first;
            cell_width_px_ = second;
            return false;
        case TerminalReply::Kind::kGraphicsLimit:
            limit_ = PictureLimit::answered(first, second);
            return false;
        case TerminalReply::Kind::kDeviceAttributes:
            sixel_ = reply.numbers.size() > 1 &&
                     std::find(reply.numbers.begin() + 1, reply.numbers.end(), kSixelFeature) !=
                         reply.numbers.end();
            return true;
    }
    return false;
}

TerminalMode TerminalProbe::chosen() const {
    if (requested_ != TerminalMode::kAuto) return requested_;
    if (graphics_ok_) return TerminalMode::kKitty;
    if (sixel_) return TerminalMode::kSixel;
    return TerminalMode::kCells;
}

TerminalGeometry TerminalProbe::completed(TerminalGeometry geometry) const {
    if (geometry.knowsPixels()) return geometry;
    // The cell size holds when the terminal is resized later; the text area's does not. Each
    // product is made in a long long, which no int times an int overflows.
    const auto times = [](int a, int b) { return static_cast<long long>(a) * b; };
    TerminalGeometry told = TerminalGeometry::reported(geometry.columns, geometry.rows,
                                                       times(cell_width_px_, geometry.columns),
                                                       times(cell_height_px_, geometry.rows));
    if (told.knowsPixels()) return told;
    if (geometry.columns > 0 && geometry.rows > 0) {
        // Whole cells only, as the terminal lays them out.
        told = TerminalGeometry::reported(
            geometry.columns, geometry.rows,
            times(text_area_width_px_ / geometry.columns, geometry.columns),
            times(text_area_height_px_ / geometry.rows, geometry.rows));
    }
    return told;
}

}  // namespace zelk
