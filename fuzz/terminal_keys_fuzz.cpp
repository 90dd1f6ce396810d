// Any bytes as what a terminal sends, in reads of any size: the key decoder never does anything
// undefined, every key it gives is a PC key, every answer carries the numbers its kind has, and
// text without escape sequences decodes the same however the reads split it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/input/terminal_input_decoder.h"

namespace {

using zelk::TerminalInput;
using zelk::TerminalReply;

bool wellFormed(const TerminalInput& item) {
    if (const auto* key = std::get_if<zelk::KeyPress>(&item)) {
        return key->length() == 1 || (key->length() == 2 && key->firstCode() == 0);
    }
    const auto& reply = std::get<TerminalReply>(item);
    switch (reply.kind) {
        case TerminalReply::Kind::kTextAreaPixels:
        case TerminalReply::Kind::kCellPixels:
        case TerminalReply::Kind::kGraphicsLimit:
            return reply.numbers.size() == 2;
        case TerminalReply::Kind::kGraphicsOk:
        case TerminalReply::Kind::kGraphicsError:
            return reply.numbers.empty();
        case TerminalReply::Kind::kDeviceAttributes:
            return true;
    }
    return false;
}

// The bytes fed in reads whose lengths the first byte picks (1 to 16), the wait running out
// at the end.
std::vector<TerminalInput> decoded(std::string_view bytes, std::size_t read_length) {
    zelk::TerminalInputDecoder decoder;
    std::vector<TerminalInput> items;
    while (!bytes.empty()) {
        const std::size_t length = std::min(read_length, bytes.size());
        decoder.feed(bytes.substr(0, length), items);
        bytes.remove_prefix(length);
    }
    decoder.expire(items);
    return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    constexpr std::size_t kLongestRead = 16;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<TerminalInput> in_pieces = decoded(bytes, 1 + data[0] % kLongestRead);
    for (const TerminalInput& item : in_pieces) {
        if (!wellFormed(item)) std::abort();
    }
    if (bytes.find('\x1b') == std::string_view::npos &&
        in_pieces != decoded(bytes, bytes.size() + 1)) {
        std::abort();
    }
    return 0;
}
