// The whole viewer on the in-memory platform, fed a random magazine and random keys. It may end
// only by the normal end or by an error stop with a declared number, with every file closed.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/errors/error_number.h"
#include "core/input/key_press.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_platform.h"
#include "platform/memory/memory_printer_port.h"
#include "viewer/viewer.h"

namespace {

constexpr int kNamedCharacters = 11;
constexpr std::uint8_t kExtendedMarker = 0xFF;

// Every line of the catalogue names an article: give some of them a file.
void addArticles(FuzzedDataProvider& input, zelk::MemoryFileSystem& files,
                 const std::string& catalogue) {
    std::size_t start = 0;
    while (start < catalogue.size() && input.remaining_bytes() > 0) {
        std::size_t end = catalogue.find('\r', start);
        if (end == std::string::npos) end = catalogue.size();
        const std::string field =
            catalogue.substr(start, std::min<std::size_t>(end - start, kNamedCharacters));
        // Stored as a disk would hold it, without the title or padding that may follow it.
        const std::string name = field.substr(0, field.find(' '));
        if (!name.empty() && input.ConsumeBool())
            files.addFile(name, input.ConsumeRandomLengthString(4096));
        start = end + 1;
        if (start < catalogue.size() && catalogue[start] == '\n') ++start;
    }
}

zelk::KeyPress nextKey(FuzzedDataProvider& input) {
    const std::uint8_t code = input.ConsumeIntegral<std::uint8_t>();
    if (code == kExtendedMarker)
        return zelk::KeyPress::extended(input.ConsumeIntegral<std::uint8_t>());
    return zelk::KeyPress::character(code);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    zelk::MemoryFileSystem files;
    const std::string catalogue = input.ConsumeRandomLengthString(2048);
    files.addFile("VIEW.DAT", catalogue);
    addArticles(input, files, catalogue);

    zelk::MemoryPrinterPort printer;
    if (input.ConsumeBool()) {
        printer.faultAfter(input.ConsumeIntegral<std::uint8_t>(),
                           input.ConsumeIntegral<std::uint8_t>());
    }
    zelk::MemoryPlatform platform;
    platform.type(zelk::KeyPress::character(zelk::key::kEnter));  // past the title
    if (input.ConsumeBool())
        platform.type(zelk::KeyPress::character(zelk::key::kEnter));  // catalogue here
    while (input.remaining_bytes() > 0) {
        const zelk::KeyPress key = nextKey(input);
        if (input.ConsumeBool()) {
            platform.type(key);
        } else {
            platform.typeAhead(key);
        }
    }

    int status = 0;
    try {
        status = zelk::Viewer(platform, files, printer).run();
    } catch (const zelk::ScriptExhausted&) {
        // The keys ran out while the viewer waited for more: a fine place to stop.
    }
    const bool declared = status == 0 || zelk::error::isDeclared(status);
    if (!declared || files.openFiles() != 0) std::abort();
    return 0;
}
