// DOS-style names resolved on a real folder tree: a search mask and a name to open, both
// untrusted (typed by the reader or taken from a catalogue). The input is "mask\nname"; both
// are taken inside a small tree made once under the temporary folder.
//
// What must hold: nothing crashes; every answer is 0 or a declared error number; a name with a
// NUL inside finds and opens nothing; a search answers a plain name; a name that never climbs
// (no component that stands for "." or "..") opens only files inside the tree; every opened
// file is closed again.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/error_number.h"
#include "core/text_file.h"
#include "platform/posix/dos_names.h"
#include "platform/posix/posix_file_system.h"

namespace {

namespace fs = std::filesystem;
namespace dos = zelk::dos_names;

constexpr std::size_t kReadBytes = 4096;

std::string tree_root;  // the real path of the tree, without a final separator

void writeFile(const std::string& name, std::string_view bytes) {
    std::ofstream(tree_root + "/" + name, std::ios::binary) << bytes;
}

void removeTree() {
    std::error_code ignored;
    fs::remove_all(tree_root, ignored);
}

// Case variants, names longer than 8.3, a hidden file, a folder inside, and entries that are
// no normal files: a pipe, a device, a link that loops.
void makeTree() {
    std::string pattern = (fs::temp_directory_path() / "zelk-names-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    tree_root = fs::canonical(pattern).string();
    std::atexit(removeTree);
    writeFile("VIEW.DAT", "1\r\nART1.TXT   One\r\n");
    writeFile("Art1.txt", "lower\r\n");
    writeFile("ART1.TXT", "upper\r\n");
    writeFile("LONGNAME.TEXT", "long\r\n");
    writeFile("two words.txt", "blank\r\n");
    writeFile(".hidden", "hidden\r\n");
    fs::create_directories(tree_root + "/Sub/Deeper");
    writeFile("Sub/File.Txt", "inside\r\n");
    writeFile("Sub/Deeper/NOEXT", "no extension\r\n");
    fs::create_directories(tree_root + "/FOLDER.TXT");
    if (::mkfifo((tree_root + "/PIPE").c_str(), 0600) != 0) std::abort();
    fs::create_symlink("/dev/zero", tree_root + "/ZERO");
    fs::create_symlink("LOOP", tree_root + "/LOOP");
}

bool declared(int number) {
    return number == 0 || zelk::error::isDeclared(number);
}

void check(bool condition) {
    if (!condition) std::abort();
}

// Whether some component of the name may stand for the folder itself or its parent.
bool mayClimb(std::string_view name) {
    for (const std::string& component : dos::splitDosPath(name).components) {
        for (const std::string& candidate : dos::componentCandidates(component)) {
            if (candidate == "." || candidate == "..") return true;
        }
    }
    return false;
}

// The file behind an open handle, which is the descriptor.
std::string openedPath(zelk::FileHandle handle) {
    std::array<char, 4096> target{};
    const std::string link = "/proc/self/fd/" + std::to_string(handle);
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size() - 1);
    check(length > 0);
    return std::string(target.data(), static_cast<std::size_t>(length));
}

void checkPureRules(std::string_view text) {
    const dos::DosPath path = dos::splitDosPath(text);
    for (const std::string& component : path.components) {
        check(!component.empty());
        check(component.find_first_of("\\/") == std::string::npos);
        const auto candidates = dos::componentCandidates(component);
        check(!candidates.empty() && candidates.front() == component);
        for (const std::string& candidate : candidates) {
            check(!candidate.empty());
            check(std::count(candidates.begin(), candidates.end(), candidate) == 1);
        }
        check(dos::matchesDosMask("*.*", component));
        if (!dos::hasWildcard(component)) {
            check(dos::matchesDosMask(component, component));
            check(dos::matchesDosMask(zelk::TextFile::preparedName(component), component));
        }
    }
}

void checkSearch(zelk::PosixFileSystem& files, const std::string& mask) {
    const std::string found = files.findFirst(mask);
    if (mask.find('\0') != std::string::npos) check(found.empty());
    check(found.find('/') == std::string::npos && found != "." && found != "..");
}

void checkOpen(zelk::PosixFileSystem& files, const std::string& name) {
    zelk::FileHandle handle = -1;
    const int opened = files.openForReading(name, handle);
    check(declared(opened));
    if (name.find('\0') != std::string::npos) check(opened == zelk::error::kBadFileName);
    if (opened != 0) {
        check(files.openFiles() == 0);
        return;
    }
    if (!mayClimb(name)) check(openedPath(handle).rfind(tree_root + "/", 0) == 0);
    std::array<std::uint8_t, kReadBytes> buffer{};
    std::size_t bytes_read = 0;
    check(declared(files.read(handle, buffer, bytes_read)));
    check(bytes_read <= buffer.size());
    check(files.close(handle) == 0);
    check(files.openFiles() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    makeTree();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\n');
    const std::string mask = input.substr(0, split);
    const std::string name = split == std::string::npos ? mask : input.substr(split + 1);

    checkPureRules(mask);
    checkPureRules(name);
    zelk::PosixFileSystem files;
    checkSearch(files, tree_root + "/" + mask);
    checkOpen(files, tree_root + "/" + name);
    // As the viewer hands it over: letters upper-cased, the tree's own path included.
    checkOpen(files, zelk::TextFile::preparedName(tree_root + "/" + name));
    return 0;
}
