// DOS-style names resolved on real folder trees and in memory: a search mask and a name to
// open, both untrusted (typed by the reader or taken from a catalogue). The input is
// "mask\nname"; both are taken inside small trees made once under the temporary folder.
//
// What must hold: nothing crashes; every answer is 0 or a declared error number; a name with a
// NUL inside finds and opens nothing; a search answers a plain name; a name that never climbs
// (no component that stands for "." or "..") opens only files inside the tree; every opened
// file is closed again. And the same plain tree of files and folders on the disk and in memory
// answers every search, open and magazine look-up the same, so that the memory double runs
// the rules the host runs.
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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors/error_number.h"
#include "core/files/dos_name.h"
#include "core/files/text_file.h"
#include "platform/memory/memory_file_system.h"
#include "platform/posix/posix_file_system.h"

namespace {

namespace fs = std::filesystem;
namespace dos = zelk::dos_name;

constexpr std::size_t kReadBytes = 4096;
// Past these the host's own limits answer, which memory has not.
constexpr std::size_t kLongestHostComponent = 255;
constexpr std::size_t kLongestComparedName = 2048;

std::string tree_root;   // the real path of the tree, without a final separator
std::string plain_root;  // the tree that memory holds too

// Files and folders alone, in UTF-8 and not: what memory can hold as well as a disk.
const std::vector<std::string> kPlainFiles = {
    "VIEW.DAT",          "view.dat",       "Art1.txt",         "ART1.TXT",
    "LONGNAME.TEXT",     "two words.txt",  ".hidden",          "MAG",
    "mag/view.dat",      "Sub/File.Txt",   "Sub/Deeper/NOEXT", "Sub/Deeper/VIEW.DAT",
    "FOLDER.TXT/inside", "Für/müller.txt", "Für/MÜLLER.TXT",   "Téléchargements/ZELK/VIEW.DAT",
    "caf\xE9.txt",       "日本/view.dat",
};

zelk::MemoryFileSystem& memoryTree() {
    static zelk::MemoryFileSystem files;
    return files;
}

void writeFile(const std::string& root, const std::string& name, std::string_view bytes) {
    const fs::path path = root + "/" + name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void removeTrees() {
    std::error_code ignored;
    fs::remove_all(tree_root, ignored);
    fs::remove_all(plain_root, ignored);
}

std::string makeRoot() {
    std::string pattern = (fs::temp_directory_path() / "zelk-names-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::canonical(pattern).string();
}

// Case variants, names longer than 8.3, a hidden file, a folder inside, accented names, and
// entries that are no normal files: a pipe, a device, a link that loops.
void makeTrees() {
    tree_root = makeRoot();
    plain_root = makeRoot();
    std::atexit(removeTrees);
    writeFile(tree_root, "VIEW.DAT", "1\r\nART1.TXT   One\r\n");
    writeFile(tree_root, "Art1.txt", "lower\r\n");
    writeFile(tree_root, "ART1.TXT", "upper\r\n");
    writeFile(tree_root, "LONGNAME.TEXT", "long\r\n");
    writeFile(tree_root, "two words.txt", "blank\r\n");
    writeFile(tree_root, ".hidden", "hidden\r\n");
    writeFile(tree_root, "Sub/File.Txt", "inside\r\n");
    writeFile(tree_root, "Sub/Deeper/NOEXT", "no extension\r\n");
    writeFile(tree_root, "Für/müller.txt", "accented\r\n");
    fs::create_directories(tree_root + "/FOLDER.TXT");
    if (::mkfifo((tree_root + "/PIPE").c_str(), 0600) != 0) std::abort();
    fs::create_symlink("/dev/zero", tree_root + "/ZERO");
    fs::create_symlink("LOOP", tree_root + "/LOOP");
    for (const std::string& path : kPlainFiles) {
        writeFile(plain_root, path, path);
        memoryTree().addFile(path, path);
    }
}

bool declared(int number) {
    return number == 0 || zelk::error::isDeclared(number);
}

void check(bool condition) {
    if (!condition) std::abort();
}

// Whether some component of the name may stand for the folder itself or its parent.
bool mayClimb(std::string_view name) {
    for (const std::string& component : dos::splitPath(name).components) {
        for (const std::string& candidate : dos::candidates(component)) {
            if (dos::isDotOrDotDot(candidate)) return true;
        }
    }
    return false;
}

// Whether the disk's own limits of length could answer before the rules do.
bool withinHostLimits(std::string_view name) {
    if (name.size() > kLongestComparedName) return false;
    const auto components = dos::splitPath(name).components;
    return std::all_of(components.begin(), components.end(), [](const std::string& component) {
        return component.size() <= kLongestHostComponent;
    });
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
    const dos::DosPath path = dos::splitPath(text);
    for (const std::string& component : path.components) {
        check(!component.empty());
        check(component.find_first_of("\\/") == std::string::npos);
        const auto candidates = dos::candidates(component);
        check(!candidates.empty() && candidates.front() == component);
        for (const std::string& candidate : candidates) {
            check(!candidate.empty());
            check(std::count(candidates.begin(), candidates.end(), candidate) == 1);
        }
        for (const auto letters : {dos::Letters::kAscii, dos::Letters::kCodePage437}) {
            check(dos::matchesMask("*.*", component, letters));
            if (!dos::hasWildcard(component)) {
                check(dos::matchesMask(component, component, letters));
                check(dos::sameName(dos::upperCaseAtoZ(component), component, letters));
            }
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

// The error number of an open and what the file holds.
template <typename Files>
std::pair<int, std::string> openAndRead(Files& files, const std::string& name) {
    zelk::FileHandle handle = -1;
    const int opened = files.openForReading(name, handle);
    if (opened != 0) return {opened, {}};
    std::array<std::uint8_t, kReadBytes> buffer{};
    std::size_t bytes_read = 0;
    check(files.read(handle, buffer, bytes_read) == 0);
    check(files.close(handle) == 0);
    return {0,
            std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(bytes_read))};
}

// The disk's answer, with the tree's own path taken off a magazine folder.
std::optional<std::string> diskMagazine(zelk::PosixFileSystem& disk, const std::string& path) {
    std::optional<std::string> magazine = disk.findMagazine(plain_root + path);
    if (magazine) {
        check(magazine->rfind(plain_root, 0) == 0);
        magazine = magazine->substr(plain_root.size());
    }
    return magazine;
}

void checkDiskAndMemoryAgree(const std::string& mask, const std::string& name) {
    zelk::PosixFileSystem disk;
    zelk::MemoryFileSystem& memory = memoryTree();
    if (!mayClimb(mask) && withinHostLimits(mask)) {
        check(disk.findFirst(plain_root + "/" + mask) == memory.findFirst("/" + mask));
    }
    if (mayClimb(name) || !withinHostLimits(name)) return;
    for (const std::string& as_given : {name, zelk::TextFile::preparedName(name)}) {
        check(openAndRead(disk, plain_root + "/" + as_given) ==
              openAndRead(memory, "/" + as_given));
    }
    // A host path never climbs by the rules, but it does by its "..".
    if (name.find("..") == std::string::npos && name.find('\0') == std::string::npos) {
        check(diskMagazine(disk, "/" + name) == memory.findMagazine("/" + name));
    }
    check(memory.openFiles() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    makeTrees();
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
    checkDiskAndMemoryAgree(mask, name);
    return 0;
}
