// Wires the page's canvas, keys and print dialog and the magazine the page holds to the viewer.
// The page (web/viewer.js) loads the magazine, forwards its key events and starts each run;
// these functions are all it calls.
#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/errors/error_number.h"
#include "platform/browser/browser_platform.h"
#include "platform/browser/browser_printer_port.h"
#include "platform/browser/dom_key_down.h"
#include "platform/browser/page_file_system.h"
#include "platform/browser/page_text.h"
#include "viewer/viewer.h"

namespace {

// The page ends a run to load another magazine; reading a magazine, and so the file system,
// lives between runs.
struct Host {
    zelk::BrowserPlatform platform;
    zelk::BrowserPrinterPort printer;
    std::unique_ptr<zelk::PageFileSystem> magazine = std::make_unique<zelk::PageFileSystem>();
};

Host& host() {
    static Host the_host;
    return the_host;
}

std::string_view bytesAt(const char* data, int length) {
    return length > 0 ? std::string_view(data, static_cast<std::size_t>(length))
                      : std::string_view();
}

// A name from the page in code page 437: given as UTF-8 (from a folder, or an archive that says
// so) or as code page 437 bytes (an archive's own names). Nothing when it has no such form.
std::optional<std::string> storedName(const char* name, int name_length, int name_is_utf8) {
    std::string stored(bytesAt(name, name_length));
    if (name_is_utf8 == 0) return stored;
    return zelk::cp437Name(stored);
}

}  // namespace

extern "C" {

// One run of the viewer, from the title to its end; the exit status, as in the window.
EMSCRIPTEN_KEEPALIVE int zelk_run() {
    Host& the_host = host();
    the_host.platform.startRun();
    return zelk::Viewer(the_host.platform, *the_host.magazine, the_host.printer).run();
}

EMSCRIPTEN_KEEPALIVE void zelk_clear_magazine() {
    host().magazine = std::make_unique<zelk::PageFileSystem>();
}

// Stores a file under its path in the magazine, its bytes handed over whole. 0 when the name has
// no code page 437 form and the file was left out.
EMSCRIPTEN_KEEPALIVE int zelk_add_file(const char* name, int name_length, int name_is_utf8,
                                       const char* bytes, int length) {
    auto stored = storedName(name, name_length, name_is_utf8);
    if (!stored) return 0;
    host().magazine->addFile(std::move(*stored), std::string(bytesAt(bytes, length)));
    return 1;
}

// Stores a member of the page's archive under its path, to be read from the page by the number
// it gave. A member the page cannot read (damaged, or packed in a way it does not know, or in an
// archive that is damaged as a whole) is there but fails to open as a disk that cannot be read
// does. 0 when the name has no code page 437 form and the member was left out.
EMSCRIPTEN_KEEPALIVE int zelk_add_member(const char* name, int name_length, int name_is_utf8,
                                         int member, int unreadable) {
    auto stored = storedName(name, name_length, name_is_utf8);
    if (!stored) return 0;
    if (unreadable != 0) host().magazine->failOpen(*stored, zelk::error::kDiskMediaError);
    host().magazine->addMember(std::move(*stored), member);
    return 1;
}

// The folder the page serves its magazine from (UTF-8, as the page names it) becomes the
// current one, so that an empty line at the prompt opens it; 1 when it did.
EMSCRIPTEN_KEEPALIVE int zelk_set_current_folder(const char* path, int path_length) {
    const auto stored = storedName(path, path_length, 1);
    return stored && host().magazine->setCurrentFolder(*stored) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int zelk_key_down(const char* code, const char* key, int modifiers) {
    return host().platform.keyDown({code, key, modifiers});
}

EMSCRIPTEN_KEEPALIVE void zelk_request_end() {
    host().platform.requestEnd();
}

}  // extern "C"
