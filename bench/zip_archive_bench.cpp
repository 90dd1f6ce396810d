// Reading a magazine straight from its ZIP archive, beside the same magazine unpacked on disk,
// both through the host's file system, where the archive is a folder: the viewer from its
// start to the first menu (goal: within 1.2 times the unpacked folder), a page turn 3,000
// pages into a 100 MB deflated article (goal: within 1.5 times), the same article read whole
// and a page at a time, an archive of 10,000 members opened (goal: at most 5 MB more resident
// memory), and a member of zeros that inflates to 10 GiB read through to its end in constant
// memory. The archives are made once, by bench/zip_writer, into zip-bench/ in the build
// folder, and kept for later runs.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/console/console.h"
#include "core/console/printer.h"
#include "core/console/viewer_state.h"
#include "core/errors/fatal_error.h"
#include "core/files/archive_bounds.h"
#include "core/files/text_file.h"
#include "core/input/key_press.h"
#include "platform/memory/memory_platform.h"
#include "platform/memory/memory_printer_port.h"
#include "platform/posix/stop_request.h"
#include "platform/zip/posix_zip_file_system.h"
#include "platform/zip/zip_archive.h"
#include "reader/article_pager.h"
#include "viewer/viewer.h"
#include "zip_writer.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;
using bench::ZipWriter;

constexpr std::size_t kArticleBytes = 100 * 1000 * 1000;
constexpr int kMembers = 10000;
constexpr int kMembersPerVolume = 100;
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
            std::snprintf(name, sizeof name, "VOLUME%03d/ARTICLE%05d.TXT", i / kMembersPerVolume,
                          i);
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

// The article's name inside its archive, through the host's folders.
std::string inArchive(const fs::path& archive, const std::string& name) {
    return archive.string() + "/" + name;
}

void BM_ArticleFromArchive(benchmark::State& state) {
    PosixZipFileSystem files;
    files.setExactPrefix(article().archive.string());
    readArticleWhole(state, files, inArchive(article().archive, kArticleName));
    state.counters["archive_MB"] = static_cast<double>(article().archive_bytes) / 1e6;
}
BENCHMARK(BM_ArticleFromArchive)->Unit(benchmark::kMillisecond);

void BM_ArticleFromDisk(benchmark::State& state) {
    PosixZipFileSystem files;
    files.setExactPrefix(article().unpacked.parent_path().string());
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
    PosixZipFileSystem files;
    files.setExactPrefix(article().archive.string());
    turnPages(state, files, inArchive(article().archive, kArticleName));
}
BENCHMARK(BM_PageTurnFromArchive)->Unit(benchmark::kMicrosecond);

void BM_PageTurnFromDisk(benchmark::State& state) {
    PosixZipFileSystem files;
    files.setExactPrefix(article().unpacked.parent_path().string());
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
    void serveWhileWaiting() override {}

  private:
    std::uint64_t frames_ = 0;
    std::uint64_t tick_ = 0;
};

// The archive against the unpacked folder, run by turns within one benchmark so that the
// load of a shared machine falls on both alike: each iteration runs each once, the first of
// the two alternating. The counters are the medians of each and their ratio.
void archiveAgainstFolder(benchmark::State& state, const std::function<bool()>& from_archive,
                          const std::function<bool()>& from_folder, double per_run) {
    std::vector<double> archive_ms;
    std::vector<double> folder_ms;
    const auto timed = [&state, per_run](const std::function<bool()>& run,
                                         std::vector<double>& times) {
        const auto start = std::chrono::steady_clock::now();
        if (!run()) state.SkipWithError("the run did not get through");
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        times.push_back(took.count() / per_run);
    };
    for (auto _ : state) {
        if (archive_ms.size() % 2 == 0) {
            timed(from_archive, archive_ms);
            timed(from_folder, folder_ms);
        } else {
            timed(from_folder, folder_ms);
            timed(from_archive, archive_ms);
        }
    }
    const auto median = [](std::vector<double> times) {
        std::sort(times.begin(), times.end());
        return times.empty() ? 0.0 : times[times.size() / 2];
    };
    state.counters["archive_ms"] = median(archive_ms);
    state.counters["folder_ms"] = median(folder_ms);
    state.counters["ratio"] = median(archive_ms) / median(folder_ms);
}

// Whole page turns in the pager, 3,000 pages into the article: the next 24 lines read and
// drawn, and the frame shown.
bool pageThrough(FileSystem& files, const std::string& directory) {
    ViewerState viewer_state;
    viewer_state.magazine_directory = directory;
    viewer_state.entry_count = 1.0f;
    viewer_state.entries[1] = kArticleName;
    viewer_state.selection = 1.0f;
    PageTurner platform;
    Console console(platform);
    console.open();
    MemoryPrinterPort printer_port;
    Printer printer(printer_port);
    try {
        ArticlePager(console, files, printer).run(viewer_state);
    } catch (const EndRequest&) {
        return true;
    }
    return false;
}

// One page turn, in milliseconds.
void BM_PageTurnInThePager(benchmark::State& state) {
    const std::string archive = inArchive(article().archive, "");
    const std::string folder = article().unpacked.parent_path().string() + "/";
    // Named exactly, as the command line names them.
    PosixZipFileSystem archive_files;
    archive_files.setExactPrefix(archive);
    PosixZipFileSystem folder_files;
    folder_files.setExactPrefix(folder);
    archiveAgainstFolder(
        state, [&] { return pageThrough(archive_files, archive); },
        [&] { return pageThrough(folder_files, folder); }, static_cast<double>(kPagesTurned));
}
BENCHMARK(BM_PageTurnInThePager)->Iterations(7)->Unit(benchmark::kSecond);

// The viewer from its start to the first menu, the window aside, as the command line starts
// it: the magazine found, the title played, the catalogue read and the menu drawn, then Q.
// Each run starts afresh, so the archive is opened each time, as at each start of the viewer.
bool startToMenu(const std::string& magazine) {
    MemoryPlatform platform;
    platform.type(KeyPress::character(key::kEnter));   // the title
    platform.type(KeyPress::character(key::kSmallQ));  // the first menu
    PosixZipFileSystem files;
    MemoryPrinterPort printer_port;
    const std::optional<std::string> directory = files.findMagazine(magazine);
    if (!directory) return false;
    files.setExactPrefix(*directory);
    Viewer viewer(platform, files, printer_port);
    viewer.chooseMagazine(*directory);
    return viewer.run() == 0 && platform.keysLeft() == 0;
}

void BM_StartToMenu(benchmark::State& state) {
    const std::string archive = sampleMagazine().string();
    const std::string folder = std::string(ZELK_SOURCE_DIR) + "/examples/magazine";
    archiveAgainstFolder(
        state, [&] { return startToMenu(archive); }, [&] { return startToMenu(folder); }, 1.0);
}
BENCHMARK(BM_StartToMenu)->Unit(benchmark::kMillisecond);

// Every folder of the large archive searched once, through the host's folders.
std::size_t searchEveryVolume(FileSystem& files, const std::string& archive) {
    std::size_t found = 0;
    char mask[64];
    for (int volume = 0; volume < kMembers / kMembersPerVolume; ++volume) {
        std::snprintf(mask, sizeof mask, "/VOLUME%03d/*.TXT", volume);
        if (!files.findFirst(archive + mask).empty()) ++found;
    }
    return found;
}

void BM_OpenTenThousandMembers(benchmark::State& state) {
    const std::string path = manyMembers().string();
    // Memory first, in a heap given back to the system, so that the pages the archive
    // takes are counted as new ones.
    ::malloc_trim(0);
    const std::int64_t resident_before = residentKiB();
    const std::int64_t heap_before = heapBytes();
    std::size_t volumes = 0;
    {
        PosixZipFileSystem files;
        volumes = searchEveryVolume(files, path);
        if (files.openArchives() != 1) {
            state.SkipWithError("cannot open the archive");
            return;
        }
        state.counters["extra_resident_KiB"] = static_cast<double>(residentKiB() - resident_before);
        state.counters["extra_heap_KiB"] = static_cast<double>(heapBytes() - heap_before) / 1024;
    }
    state.counters["volumes_found"] = static_cast<double>(volumes);
    for (auto _ : state) {
        PosixZipFileSystem files;
        benchmark::DoNotOptimize(searchEveryVolume(files, path));
    }
}
BENCHMARK(BM_OpenTenThousandMembers)->Unit(benchmark::kMillisecond);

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

// The largest directory an archive may have (src/core/archive_bounds.h), as many archives as a
// catalogue might name: each of 65,535 members, one folder per thousand.
fs::path largestArchive(int number) {
    const fs::path path = benchFolder() / ("largest-" + std::to_string(number) + ".zip");
    if (!fs::exists(path)) {
        ZipWriter writer(path.string());
        char name[64];
        for (std::uint64_t i = 0; i < archive_bounds::kMostMembers; ++i) {
            std::snprintf(name, sizeof name, "PART%02d/A%05d.TXT", static_cast<int>(i / 1000),
                          static_cast<int>(i));
            writer.addStored(name, "x\r\n");
        }
        writer.finish();
    }
    return path;
}

// The open of the largest archive accepted, and the memory it keeps.
void BM_OpenTheLargestArchive(benchmark::State& state) {
    const std::string path = largestArchive(1).string();
    ::malloc_trim(0);
    const std::int64_t resident_before = residentKiB();
    {
        PosixZipFileSystem files;
        if (files.findFirst(path + "/PART00/*.TXT").empty()) {
            state.SkipWithError("cannot open the archive");
            return;
        }
        state.counters["extra_resident_KiB"] = static_cast<double>(residentKiB() - resident_before);
    }
    for (auto _ : state) {
        PosixZipFileSystem files;
        benchmark::DoNotOptimize(files.findFirst(path + "/PART00/*.TXT"));
    }
}
BENCHMARK(BM_OpenTheLargestArchive)->Unit(benchmark::kMillisecond);

// Ten of the largest archives named one after another, as a catalogue naming a file in each
// would: at most PosixZipFileSystem::kMostOpenArchives stay open, and so does their memory.
void BM_TenLargestArchivesInTurn(benchmark::State& state) {
    constexpr int kArchives = 10;
    std::vector<std::string> paths;
    for (int number = 1; number <= kArchives; ++number) {
        paths.push_back(largestArchive(number).string());
    }
    for (auto _ : state) {
        ::malloc_trim(0);
        const std::int64_t resident_before = residentKiB();
        std::int64_t resident_most = resident_before;
        PosixZipFileSystem files;
        for (const std::string& path : paths) {
            benchmark::DoNotOptimize(files.findFirst(path + "/PART64/*.TXT"));
            resident_most = std::max(resident_most, residentKiB());
        }
        state.counters["open_archives"] = files.openArchives();
        state.counters["most_extra_resident_MiB"] =
            static_cast<double>(resident_most - resident_before) / 1024;
    }
}
BENCHMARK(BM_TenLargestArchivesInTurn)->Iterations(1)->Unit(benchmark::kMillisecond);

// An end request (the flag a signal handler sets) at a random moment while the largest
// archive opens: how long the opening goes on after it, the longest of 40.
void BM_EndRequestWhileTheLargestArchiveOpens(benchmark::State& state) {
    const std::string path = largestArchive(1).string();
    std::mt19937 random(1234);
    double longest_ms = 0;
    double opening_ms = 0;
    for (auto _ : state) {
        {
            const auto start = std::chrono::steady_clock::now();
            PosixZipFileSystem files;
            benchmark::DoNotOptimize(files.findFirst(path + "/PART00/*.TXT"));
            opening_ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
        }
        constexpr int kRequests = 40;
        for (int request = 0; request < kRequests; ++request) {
            const auto delay = std::chrono::microseconds(
                static_cast<int>(random() % static_cast<unsigned>(opening_ms * 1000)));
            clearStopRequest();
            std::chrono::steady_clock::time_point asked;
            std::thread asker([&asked, delay] {
                std::this_thread::sleep_for(delay);
                asked = std::chrono::steady_clock::now();
                requestStop();
            });
            PosixZipFileSystem files;
            bool ended = false;
            try {
                benchmark::DoNotOptimize(files.findFirst(path + "/PART00/*.TXT"));
            } catch (const EndRequest&) {
                ended = true;
            }
            const auto done = std::chrono::steady_clock::now();
            asker.join();
            if (ended) {
                longest_ms = std::max(
                    longest_ms, std::chrono::duration<double, std::milli>(done - asked).count());
            }
        }
        clearStopRequest();
    }
    state.counters["opening_ms"] = opening_ms;
    state.counters["longest_after_request_ms"] = longest_ms;
}
BENCHMARK(BM_EndRequestWhileTheLargestArchiveOpens)->Iterations(1)->Unit(benchmark::kMillisecond);

// In the text reader's blocks of 128 bytes, as it would read the member (the member has no
// lines to read: zeros are one line longer than any the reader holds).
void BM_TenGibibytesOfZerosRead(benchmark::State& state) {
    const std::string path = zeros().string();
    std::int64_t resident_start = 0;
    std::int64_t resident_most = 0;
    std::uint64_t total = 0;
    for (auto _ : state) {
        PosixZipFileSystem files;
        FileHandle handle = 0;
        if (files.openForReading(inArchive(path, "ZEROS.TXT"), handle) != 0) {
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
