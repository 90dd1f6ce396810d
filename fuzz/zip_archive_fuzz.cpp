// Arbitrary bytes taken as a ZIP archive, as a magazine received from anyone would be.
//
// What must hold: nothing crashes or leaks; every member can be described; every folder of the
// tree can be listed and every entry it lists can be found again by its name; every file entry
// either refuses to open or reads, forward and back again, each failure a declared error
// number. The names inside resolve through the shared DOS rules (the archive as a file system
// of its own): the path of every entry, its raw bytes joined by separators, opens what the
// entry opens directly, with the same answer, and a search for a visible file finds it by its
// own name; searches and opens of names in the viewer's forms (upper case, blanks and a title
// after the name, wildcards) answer with declared numbers, also through the text reader; every
// opened member is closed again.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/errors/error_number.h"
#include "core/errors/fatal_error.h"
#include "core/files/dos_name.h"
#include "core/files/text_file.h"
#include "platform/zip/archive_file_system.h"
#include "platform/zip/zip_archive.h"

namespace {

// A member may inflate a thousandfold and a bzip2 one far more: reading stops here, which
// still passes every buffer and check of the stream many times over.
constexpr std::uint64_t kReadLimitBytes = 256 * 1024;
constexpr std::size_t kBlockBytes = 4096;
constexpr int kLinesRead = 64;
// Paths resolved through the rules, at most: an archive of thousands of members is walked
// whole, but named only this often.
constexpr int kPathsResolved = 256;

// Keeps the descriptions from being optimised away.
volatile std::uint64_t described_bytes = 0;

void requireDeclared(int result) {
    if (result == 0) return;
    const auto& all = zelk::error::kAll;
    if (std::find(std::begin(all), std::end(all), result) == std::end(all)) std::abort();
}

void readMember(zelk::ZipArchive& archive, zelk::ZipArchive::EntryId file) {
    std::unique_ptr<zelk::MemberStream> stream;
    const int opened = archive.openEntry(file, stream);
    requireDeclared(opened);
    if (opened != 0) {
        if (stream != nullptr) std::abort();
        return;
    }
    std::array<std::uint8_t, kBlockBytes> block{};
    std::uint64_t total = 0;
    std::size_t got = 0;
    int failure = 0;
    while (total < kReadLimitBytes && (failure = stream->read(block, got)) == 0 && got > 0) {
        total += got;
    }
    requireDeclared(failure);
    if (failure == 0 && stream->position() != total) std::abort();
    // Back to the start, then a little way in.
    requireDeclared(stream->seekTo(0));
    requireDeclared(stream->seekTo(std::min<std::uint64_t>(total, 3 * kBlockBytes) / 2));
    requireDeclared(stream->read(block, got));
}

// An entry reached from the top, and the path of raw names that leads there.
struct Reached {
    zelk::ZipArchive::EntryId id;
    std::string path;
};

// The answer of an open and the first bytes read, to compare two ways of opening one file.
struct Opened {
    int result = 0;
    std::string first_bytes;
};

Opened firstBytes(zelk::FileSystem& files, zelk::FileHandle handle) {
    std::array<std::uint8_t, kBlockBytes> block{};
    std::size_t got = 0;
    Opened opened;
    opened.result = files.read(handle, block, got);
    requireDeclared(opened.result);
    opened.first_bytes.assign(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
    if (files.close(handle) != 0) std::abort();
    return opened;
}

Opened firstBytes(zelk::MemberStream& stream) {
    std::array<std::uint8_t, kBlockBytes> block{};
    std::size_t got = 0;
    Opened opened;
    opened.result = stream.read(block, got);
    opened.first_bytes.assign(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
    return opened;
}

// A path the viewer could hand over as it stands: no wildcards, and no drive at its start.
bool plainPath(const std::string& path) {
    return !zelk::dos_name::hasWildcard(path) && !zelk::dos_name::hasDriveName(path);
}

void resolveByPath(zelk::ZipArchive& archive, zelk::ArchiveFileSystem& files, const Reached& file) {
    if (!plainPath(file.path)) return;
    std::unique_ptr<zelk::MemberStream> stream;
    const int direct = archive.openEntry(file.id, stream);
    zelk::FileHandle handle = 0;
    const int by_path = files.openForReading(file.path, handle);
    if (by_path != direct) std::abort();
    if (direct == 0) {
        const Opened read_directly = firstBytes(*stream);
        const Opened read_by_path = firstBytes(files, handle);
        if (read_directly.result != read_by_path.result ||
            read_directly.first_bytes != read_by_path.first_bytes) {
            std::abort();
        }
    }
    // The exact name is the first choice of a search too.
    const std::string name = file.path.substr(file.path.rfind('/') + 1);
    if (name.front() != '.' && files.findFirst(file.path) != name) std::abort();
}

void walkTree(zelk::ZipArchive& archive, zelk::ArchiveFileSystem& files) {
    std::vector<Reached> folders = {{zelk::ZipArchive::kTop, {}}};
    int resolved = 0;
    while (!folders.empty()) {
        const Reached folder = folders.back();
        folders.pop_back();
        for (const zelk::ArchiveEntry& entry : archive.entries(folder.id)) {
            if (archive.child(folder.id, entry.name, entry.kind) != entry.id) std::abort();
            if (archive.parent(entry.id) != folder.id) std::abort();
            Reached reached{entry.id, folder.path + "/" + std::string(entry.name)};
            if (entry.kind == zelk::EntryKind::kFolder) {
                folders.push_back(std::move(reached));
                continue;
            }
            readMember(archive, entry.id);
            if (resolved++ < kPathsResolved) resolveByPath(archive, files, reached);
        }
    }
}

// Names as the viewer hands them over: upper-cased, a catalogue entry's title after the name,
// searches with wildcards. Whatever they find, every answer is a declared number.
void readThroughFileSystem(zelk::ArchiveFileSystem& files) {
    const std::string found = files.findFirst("*.*");
    if (!found.empty()) {
        zelk::TextFile file(files);
        try {
            file.open(found + "   A title");
            for (int line = 0; line < kLinesRead && !file.atEnd(); ++line) file.readLine();
            file.close();
        } catch (const zelk::FatalError& failure) {
            requireDeclared(failure.errorNumber());
        }
    }
    for (const char* name : {"VIEW.DAT", "/MAG/VIEW.DAT", "..\\VIEW.DAT", "*\\VIEW.DAT"}) {
        static_cast<void>(files.findFirst(name));
        zelk::FileHandle handle = 0;
        const int opened = files.openForReading(name, handle);
        requireDeclared(opened);
        if (opened == 0) requireDeclared(files.close(handle));
    }
    if (files.openFiles() != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    std::unique_ptr<zelk::ZipArchive> archive = zelk::ZipArchive::openBytes(bytes);
    if (archive != nullptr) {
        for (std::uint64_t index = 0; index < archive->memberCount(); ++index) {
            described_bytes = described_bytes + archive->member(index).size_bytes;
        }
    }
    // The walk opens members of a second copy beside the file system's own, as two readers
    // of one archive would.
    zelk::ArchiveFileSystem files(zelk::ZipArchive::openBytes(bytes));
    if (archive != nullptr) walkTree(*archive, files);
    readThroughFileSystem(files);
    return 0;
}
