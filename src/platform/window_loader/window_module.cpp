/*
 * Judges from the environment whether a window may open, and finds, loads and checks the module
 * that opens it. entry() runs load() on its first call and keeps the result, nullptr included, so
 * a failed load is not repeated; only an exception leaves it unset for the next call to try again.
 */
#include "platform/window_loader/window_module.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/posix/shared_library.h"

namespace zelk::window_module {

namespace {

constexpr const char* kModuleFile = ZELK_WINDOW_MODULE_FILE;
// Where the module lies from the program's folder: installed, then in the build tree.
constexpr std::array<const char*, 2> kModuleFolders = {ZELK_WINDOW_MODULE_FROM_PROGRAM, "."};
constexpr const char* kDefaultWaylandSocket = "wayland-0";

bool named(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

bool exists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

// The socket a Wayland client connects to: WAYLAND_DISPLAY, absolute or in the runtime folder.
bool waylandSocketThere() {
    // This variable carries the number of an already open descriptor, so there is no path to test.
    if (named("WAYLAND_SOCKET")) return true;
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const std::string name =
        display != nullptr && *display != '\0' ? display : kDefaultWaylandSocket;
    // The name is never empty here, so front() is valid. With WAYLAND_DISPLAY unset and
    // XDG_RUNTIME_DIR=/run/user/1000, the path tested is /run/user/1000/wayland-0.
    if (name.front() == '/') return exists(name);
    const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    if (runtime_dir == nullptr || *runtime_dir == '\0') return false;
    return exists(std::string(runtime_dir) + "/" + name);
}

std::string programFolder() {
    std::array<char, PATH_MAX> path{};
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) return {};
    // readlink writes no terminating NUL; the returned length alone marks the end of the path.
    const std::string_view program(path.data(), static_cast<std::size_t>(length));
    const std::size_t slash = program.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(program.substr(0, slash));
}

const WindowEntry* load() {
    const std::string folder = programFolder();
    if (folder.empty()) return nullptr;
    for (const char* relative : kModuleFolders) {
        const std::string path = folder + "/" + relative + "/" + kModuleFile;
        if (!exists(path)) continue;
        void* module = loadSharedLibrary(path.c_str());
        WindowEntryFunction* entry_function = nullptr;
        // Only a missing file moves the search to the next folder; one that is there but fails to
        // load or lacks the symbol ends it.
        if (module == nullptr || !resolveSymbol(module, kWindowEntryName, entry_function)) {
            return nullptr;
        }
        const WindowEntry* entry = entry_function();
        // The version is compared before the pointers are read, as another build may lay out the
        // later fields differently.
        const bool usable =
            entry != nullptr && entry->interface_version == kWindowInterfaceVersion &&
            entry->make_platform != nullptr && entry->show_stop_report_box != nullptr;
        return usable ? entry : nullptr;
    }
    return nullptr;
}

}  // namespace

bool displayMayBeThere() {
    return named("DISPLAY") || named("SDL_VIDEODRIVER") || waylandSocketThere();
}

const WindowEntry* entry() {
    // Loaded once: the loader keeps a module for the rest of the run anyway.
    static const WindowEntry* const loaded = load();
    return loaded;
}

}  // namespace zelk::window_module
