// Arbitrary bytes taken as a ZIP archive, as a magazine received from anyone would be.
//
// What must hold: nothing crashes or leaks; every member can be described; every folder of the
// tree can be listed and every entry it lists can be found again by its name; every file entry
// either refuses to open or reads, forward and back again, each failure a declared error
// number; the file system of paths inside answers searches and opens the same way, also
// through the text reader; every opened member is closed again.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "core/error_number.h"
#include "core/fatal_error.h"
#include "core/text_file.h"
#include "platform/zip/archive_file_system.h"
#include "platform/zip/zip_archive.h"

namespace {

// A member may inflate a thousandfold and a bzip2 one far more: reading stops here, which
// still passes every buffer and check of the stream many times over.
constexpr std::uint64_t kReadLimitBytes = 256 * 1024;
constexpr std::size_t kBlockBytes = 4096;
constexpr int kLinesRead = 64;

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

void walkTree(zelk::ZipArchive& archive) {
    std::vector<zelk::ZipArchive::EntryId> folders = {zelk::ZipArchive::kTop};
    while (!folders.empty()) {
        const zelk::ZipArchive::EntryId folder = folders.back();
        folders.pop_back();
        for (const zelk::ArchiveEntry& entry : archive.entries(folder)) {
            if (archive.child(folder, entry.name, entry.kind) != entry.id) std::abort();
            if (archive.parent(entry.id) != folder) std::abort();
            if (entry.kind == zelk::EntryKind::kFolder) {
                folders.push_back(entry.id);
            } else {
                readMember(archive, entry.id);
            }
        }
    }
}

void readThroughFileSystem(std::span<const std::uint8_t> bytes) {
    zelk::ArchiveFileSystem files(zelk::ZipArchive::openBytes(bytes));
    const std::string found = files.findFirst("*.*");
    if (!found.empty()) {
        zelk::TextFile file(files);
        try {
            file.open(found);
            for (int line = 0; line < kLinesRead && !file.atEnd(); ++line) file.readLine();
            file.close();
        } catch (const zelk::FatalError& failure) {
            requireDeclared(failure.errorNumber());
        }
    }
    zelk::FileHandle handle = 0;
    const int opened = files.openForReading("VIEW.DAT", handle);
    requireDeclared(opened);
    if (opened == 0) requireDeclared(files.close(handle));
    if (files.openFiles() != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (auto archive = zelk::ZipArchive::openBytes(bytes)) {
        for (std::uint64_t index = 0; index < archive->memberCount(); ++index) {
            described_bytes = described_bytes + archive->member(index).size_bytes;
        }
        walkTree(*archive);
    }
    readThroughFileSystem(bytes);
    return 0;
}
