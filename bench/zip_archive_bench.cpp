// Reading a magazine straight from its ZIP archive, beside the same magazine unpacked on disk:
// a 100 MB deflated article line by line and a page at a time, the catalogue of the sample
// magazine from the start, an archive of 10,000 members opened and listed (with the resident
// memory it adds), and a member of zeros that inflates to 10 GiB read through to its end
// (with the resident memory over the read). The archives are made once, by bench/zip_writer,
// into zip-bench/ in the build folder, and kept for later runs.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>
#include <zip.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "core/console.h"
#include "core/fatal_error.h"
#include "core/key_press.h"
#include "core/printer.h"
#include "core/text_file.h"
#include "core/viewer_state.h"
#include "platform/memory/memory_printer_port.h"
#include "platform/posix/posix_file_system.h"
#include "platform/zip/archive_file_system.h"
#include "platform/zip/zip_archive.h"
#include "reader/article_pager.h"
#include "zip_writer.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;
using bench::ZipWriter;

constexpr std::size_t kArticleBytes = 100 * 1000 * 1000;
constexpr int kMembers = 10000;
constexpr std::uint64_t kZerosBytes = std::uint64_t{10} << 30;
constexpr int kPageLines = 24;
constexpr std::uint64_t kPagesTurned = 3000;
constexpr const char* kArticleName = "ARTICLE.TXT";

fs::path benchFolder() {
    const fs::path folder = fs::path(ZELK_BINARY_DIR) / "zip-bench";
    fs::create_directories(folder);
    return folder;
}

// Lines of made-up words of a few letters each, as an article has them.
std::string articleText() {
    std::mt19937 random(1234);
    std::vector<std::string> words;
    for (int i = 0; i < 2000; ++i) {
        std::string word(2 + random() % 8, 'a');
        for (char& c : word) c = static_cast<char>('a' + random() % 26);
        words.push_back(std::move(word));
    }
    std::string text;
    text.reserve(kArticleBytes + 100);
    while (text.size() < kArticleBytes) {
        std::string line;
        while (line.size() < 40 + random() % 38) line += words[random() % words.size()] + ' ';
        text += line + "\r\n";
    }
    return text;
}

// The article unpacked beside the archive that holds it, deflated.
struct ArticleFixture {
    fs::path archive;
    fs::path unpacked;
    std::uintmax_t archive_bytes = 0;
};

const ArticleFixture& article() {
    static const ArticleFixture fixture = [] {
        ArticleFixture made{benchFolder() / "article.zip", benchFolder() / kArticleName};
        if (!fs::exists(made.archive) || !fs::exists(made.unpacked)) {
            const std::string text = articleText();
            std::ofstream(made.unpacked, std::ios::binary) << text;
            ZipWriter writer(made.archive.string());
            writer.addDeflated(kArticleName, text);
            if (!writer.finish()) std::fprintf(stderr, "cannot write %s\n", made.archive.c_str());
        }
        made.archive_bytes = fs::file_size(made.archive);
        return made;
    }();
    return fixture;
}

fs::path manyMembers() {
    const fs::path path = benchFolder() / "many.zip";
    if (!fs::exists(path)) {
        ZipWriter writer(path.string());
        char name[64];
        for (int i = 0; i < kMembers; ++i) {
            // A hundred folders of a hundred articles each, as a large archive would be.
            std::snprintf(name, sizeof name, "VOLUME%03d/ARTICLE%05d.TXT", i / 100, i);
            writer.addStored(name, "A short article.\r\n");
        }
        writer.finish();
    }
    return path;
}

fs::path zeros() {
    const fs::path path = benchFolder() / "zeros.zip";
    if (!fs::exists(path)) {
        ZipWriter writer(path.string());
        writer.addZeros("ZEROS.TXT", kZerosBytes);
        writer.finish();
    }
    return path;
}

// The sample magazine, deflated into an archive as a reader receives it.
fs::path sampleMagazine() {
    const fs::path path = benchFolder() / "sample.zip";
    if (!fs::exists(path)) {
        ZipWriter writer(path.string());
        for (const auto& entry :
             fs::directory_iterator(fs::path(ZELK_SOURCE_DIR) / "examples/magazine")) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            writer.addDeflated(entry.path().filename().string(), bytes.str());
        }
        writer.finish();
    }
    return path;
}

std::int64_t residentKiB() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t total_pages = 0;
    std::int64_t resident_pages = 0;
    statm >> total_pages >> resident_pages;
    return resident_pages * (::sysconf(_SC_PAGESIZE) / 1024);
}

std::int64_t heapBytes() {
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
}

void readArticleWhole(benchmark::State& state, FileSystem& files, const std::string& name) {
    for (auto _ : state) {
        TextFile file(files);
        file.open(name);
        std::size_t lines = 0;
        while (!file.atEnd()) {
            benchmark::DoNotOptimize(file.readLine());
            ++lines;
        }
        file.close();
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kArticleBytes));
}

void BM_ArticleFromArchive(benchmark::State& state) {
    ArchiveFileSystem files(ZipArchive::openFile(article().archive.string()));
    readArticleWhole(state, files, kArticleName);
    state.counters["archive_MB"] = static_cast<double>(article().archive_bytes) / 1e6;
}
BENCHMARK(BM_ArticleFromArchive)->Unit(benchmark::kMillisecond);

void BM_ArticleFromDisk(benchmark::State& state) {
    PosixFileSystem files;
    readArticleWhole(state, files, article().unpacked.string());
}
BENCHMARK(BM_ArticleFromDisk)->Unit(benchmark::kMillisecond);

// One page turn: the next 24 lines, as the pager reads them (the end test before each line);
// at the end of the article it starts again, as a reader who opens it once more.
void turnPages(benchmark::State& state, FileSystem& files, const std::string& name) {
    TextFile file(files);
    file.open(name);
    for (auto _ : state) {
        for (int line = 0; line < kPageLines; ++line) {
            if (file.atEnd()) {
                file.close();
                file.open(name);
            }
            benchmark::DoNotOptimize(file.readLine());
        }
    }
}

void BM_PageTurnFromArchive(benchmark::State& state) {
    ArchiveFileSystem files(ZipArchive::openFile(article().archive.string()));
    turnPages(state, files, kArticleName);
}
BENCHMARK(BM_PageTurnFromArchive)->Unit(benchmark::kMicrosecond);

void BM_PageTurnFromDisk(benchmark::State& state) {
    PosixFileSystem files;
    turnPages(state, files, article().unpacked.string());
}
BENCHMARK(BM_PageTurnFromDisk)->Unit(benchmark::kMicrosecond);

// A reader with a finger on Enter who stops after a number of pages, and a display that
// shows nothing.
class PageTurner : public Platform {
  public:
    void recordStartState() override {}
    bool openDisplay() override { return true; }
    void showFrame(const Framebuffer&, const FrameRegion&) override {
        if (++frames_ > kPagesTurned) throw EndRequest();
    }
    void restoreStartState() override {}
    void writeStartScreen(std::string_view, int) override {}
    KeyPress takeKey() override { return KeyPress::character(key::kEnter); }
    KeyPress waitForKey() override { return takeKey(); }
    std::uint64_t clockTicks() override { return tick_; }
    void waitForTickAfter(std::uint64_t) override { ++tick_; }

  private:
    std::uint64_t frames_ = 0;
    std::uint64_t tick_ = 0;
};

// Whole page turns in the pager: the next 24 lines read and drawn, and the frame shown.
void pageThrough(benchmark::State& state, FileSystem& files, const std::string& directory) {
    ViewerState viewer_state;
    viewer_state.magazine_directory = directory;
    viewer_state.entry_count = 1.0f;
    viewer_state.entries[1] = kArticleName;
    viewer_state.selection = 1.0f;
    for (auto _ : state) {
        PageTurner platform;
        Console console(platform);
        console.open();
        MemoryPrinterPort printer_port;
        Printer printer(printer_port);
        try {
            ArticlePager(console, files, printer).run(viewer_state);
        } catch (const EndRequest&) {
        }
    }
    state.counters["pages"] = static_cast<double>(kPagesTurned);
}

void BM_PagerFromArchive(benchmark::State& state) {
    ArchiveFileSystem files(ZipArchive::openFile(article().archive.string()));
    pageThrough(state, files, "");
}
BENCHMARK(BM_PagerFromArchive)->Unit(benchmark::kMillisecond);

void BM_PagerFromDisk(benchmark::State& state) {
    PosixFileSystem files;
    pageThrough(state, files, article().unpacked.parent_path().string() + "/");
}
BENCHMARK(BM_PagerFromDisk)->Unit(benchmark::kMillisecond);

// What the viewer does from the start to the menu, the window aside: find the catalogue and
// read it. The archive is opened anew each time, as at each start of the viewer.
void readCatalogue(FileSystem& files, const std::string& directory) {
    if (files.findFirst(directory + "VIEW.DAT").empty()) return;
    TextFile file(files);
    file.open(directory + "VIEW.DAT");
    while (!file.atEnd()) benchmark::DoNotOptimize(file.readLine());
}

void BM_CatalogueFromArchive(benchmark::State& state) {
    const std::string path = sampleMagazine().string();
    for (auto _ : state) {
        ArchiveFileSystem files(ZipArchive::openFile(path));
        readCatalogue(files, "");
    }
}
BENCHMARK(BM_CatalogueFromArchive)->Unit(benchmark::kMicrosecond);

void BM_CatalogueFromDisk(benchmark::State& state) {
    const std::string directory = std::string(ZELK_SOURCE_DIR) + "/examples/magazine/";
    for (auto _ : state) {
        PosixFileSystem files;
        readCatalogue(files, directory);
    }
}
BENCHMARK(BM_CatalogueFromDisk)->Unit(benchmark::kMicrosecond);

std::size_t listEverything(const ZipArchive& archive) {
    std::size_t files = 0;
    std::vector<ZipArchive::EntryId> folders = {ZipArchive::kTop};
    while (!folders.empty()) {
        const ZipArchive::EntryId folder = folders.back();
        folders.pop_back();
        for (const ArchiveEntry& entry : archive.entries(folder)) {
            if (entry.kind == EntryKind::kFolder) {
                folders.push_back(entry.id);
            } else {
                ++files;
            }
        }
    }
    return files;
}

void BM_OpenAndListTenThousandMembers(benchmark::State& state) {
    const std::string path = manyMembers().string();
    // Memory first, in a heap given back to the system, so that the pages the archive
    // takes are counted as new ones.
    ::malloc_trim(0);
    const std::int64_t resident_before = residentKiB();
    const std::int64_t heap_before = heapBytes();
    std::size_t listed = 0;
    {
        const auto archive = ZipArchive::openFile(path);
        if (archive == nullptr) {
            state.SkipWithError("cannot open the archive");
            return;
        }
        listed = listEverything(*archive);
        state.counters["extra_resident_KiB"] = static_cast<double>(residentKiB() - resident_before);
        state.counters["extra_heap_KiB"] = static_cast<double>(heapBytes() - heap_before) / 1024;
    }
    state.counters["members_listed"] = static_cast<double>(listed);
    for (auto _ : state) {
        const auto archive = ZipArchive::openFile(path);
        benchmark::DoNotOptimize(listEverything(*archive));
    }
}
BENCHMARK(BM_OpenAndListTenThousandMembers)->Unit(benchmark::kMillisecond);

// The library's open alone, trusting the directory or (1) checking every member's own header
// against it first: the price of that check.
void BM_LibraryOpenTenThousandMembers(benchmark::State& state) {
    const std::string path = manyMembers().string();
    const int flags = ZIP_RDONLY | (state.range(0) != 0 ? ZIP_CHECKCONS : 0);
    for (auto _ : state) {
        int failure = 0;
        zip_t* archive = zip_open(path.c_str(), flags, &failure);
        if (archive == nullptr) {
            state.SkipWithError("cannot open the archive");
            return;
        }
        zip_discard(archive);
    }
}
BENCHMARK(BM_LibraryOpenTenThousandMembers)
    ->ArgName("check_headers")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// In the text reader's blocks of 128 bytes, as it would read the member (the member has no
// lines to read: zeros are one line longer than any the reader holds).
void BM_TenGibibytesOfZerosRead(benchmark::State& state) {
    const std::string path = zeros().string();
    std::int64_t resident_start = 0;
    std::int64_t resident_most = 0;
    std::uint64_t total = 0;
    for (auto _ : state) {
        ArchiveFileSystem files(ZipArchive::openFile(path));
        FileHandle handle = 0;
        if (files.openForReading("ZEROS.TXT", handle) != 0) {
            state.SkipWithError("cannot open the member");
            return;
        }
        resident_start = residentKiB();
        resident_most = resident_start;
        std::array<std::uint8_t, TextFile::kBlockBytes> block{};
        std::size_t got = 0;
        int failure = 0;
        total = 0;
        while ((failure = files.read(handle, block, got)) == 0 && got > 0) {
            total += got;
            if (total % (std::uint64_t{1} << 28) == 0) {
                resident_most = std::max(resident_most, residentKiB());
            }
        }
        if (failure != 0 || total != kZerosBytes) {
            state.SkipWithError("the member did not read to its end");
            return;
        }
        files.close(handle);
    }
    state.counters["archive_KiB"] = static_cast<double>(fs::file_size(path)) / 1024;
    state.counters["member_GiB"] = static_cast<double>(total) / (1 << 30);
    state.counters["resident_at_start_KiB"] = static_cast<double>(resident_start);
    state.counters["resident_growth_KiB"] = static_cast<double>(resident_most - resident_start);
    state.SetBytesProcessed(static_cast<std::int64_t>(total));
}
BENCHMARK(BM_TenGibibytesOfZerosRead)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace zelk
