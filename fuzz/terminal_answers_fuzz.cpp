// Any bytes as the terminal's answer to the questions at the start, split between two reads:
// the probe never believes a size or a limit beyond the bounds, the picture's scale stays
// within them, and the message a too-small terminal shows holds nothing of what was answered
// but numbers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/input/terminal_input_decoder.h"
#include "platform/terminal/image_painter.h"
#include "platform/terminal/terminal_probe.h"
#include "platform/terminal/too_small_notice.h"

namespace {

using zelk::ImagePainter;
using zelk::TerminalGeometry;

// The window size records the answers complete: none, an ordinary one, one of huge counts.
constexpr TerminalGeometry kRecords[] = {
    {80, 30, 0, 0},
    {120, 50, 1440, 1150},
    {65535, 65535, 0, 0},
    {1, 1, 0, 0},
};

bool withinBounds(const TerminalGeometry& geometry) {
    if (geometry.width_px == 0 && geometry.height_px == 0) return true;
    return geometry.knowsPixels() && geometry.width_px <= TerminalGeometry::kLargestPx &&
           geometry.height_px <= TerminalGeometry::kLargestPx;
}

// Our own line starts (CSI row H) and printable ASCII, nothing else.
bool onlyOurBytes(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] == '\x1b') {
            if (bytes.substr(i, 2) != "\x1b[") return false;
            i += 2;
            while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') ++i;
            if (i >= bytes.size() || bytes[i] != 'H') return false;
            ++i;
            continue;
        }
        if (bytes[i] < 0x20 || bytes[i] > 0x7E) return false;
        ++i;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view all(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = data[0] % (all.size() + 1);

    zelk::TerminalProbe probe(zelk::TerminalMode::kAuto);
    zelk::TerminalInputDecoder decoder;
    std::vector<zelk::TerminalInput> items;
    decoder.feed(all.substr(0, split), items);
    decoder.feed(all.substr(split), items);
    decoder.expire(items);
    for (const zelk::TerminalInput& item : items) {
        if (const auto* reply = std::get_if<zelk::TerminalReply>(&item)) probe.take(*reply);
    }

    const zelk::PictureLimit limit = probe.pictureLimit();
    if (limit.known() && (limit.width_px > TerminalGeometry::kLargestPx ||
                          limit.height_px > TerminalGeometry::kLargestPx)) {
        std::abort();
    }
    for (const TerminalGeometry& record : kRecords) {
        const TerminalGeometry geometry = probe.completed(record);
        if (!withinBounds(geometry)) std::abort();
        if (geometry.columns != record.columns || geometry.rows != record.rows) std::abort();
        const int scale = ImagePainter::scaleFor(geometry, limit);
        if (scale < 0 || scale > ImagePainter::kLargestScale) std::abort();
        ImagePainter painter(ImagePainter::Protocol::kSixel, limit);
        if (painter.fits(geometry)) {
            painter.restart(geometry);
            if (painter.scale() < 1 || painter.scale() > ImagePainter::kLargestScale) std::abort();
        } else if (!onlyOurBytes(
                       zelk::TooSmallNotice::shown(painter.tooSmallMessage(geometry), geometry))) {
            std::abort();
        }
    }
    return 0;
}
