// Memory stays flat however long an article is: the pager streams it. One pass pages through a
// generated article of 1 GiB on the host's file system and reports the peak resident set size
// before and after, and how many frames it showed (about one a page).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/console/console.h"
#include "core/console/printer.h"
#include "core/console/viewer_state.h"
#include "core/input/key_press.h"
#include "platform/memory/memory_printer_port.h"
#include "platform/posix/posix_file_system.h"
#include "reader/article_pager.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kArticleBytes = std::uint64_t{1} << 30;
constexpr const char* kArticleName = "BIG.TXT";

// A reader with a finger on Enter, and a display that shows nothing.
class EnterPlatform : public zelk::Platform {
  public:
    void recordStartState() override {}
    bool openDisplay() override { return true; }
    void showFrame(const zelk::Framebuffer&, const zelk::FrameRegion&) override { ++frames_; }
    void restoreStartState() override {}
    void writeStartScreen(std::string_view, int) override {}
    zelk::KeyPress takeKey() override { return zelk::KeyPress::character(zelk::key::kEnter); }
    zelk::KeyPress waitForKey() override { return takeKey(); }
    void serveWhileWaiting() override {}
    std::uint64_t clockTicks() override { return tick_; }
    void waitForTickAfter(std::uint64_t) override { ++tick_; }
    std::uint64_t frames() const { return frames_; }

  private:
    std::uint64_t frames_ = 0;
    std::uint64_t tick_ = 0;
};

// Lowers the peak resident size to what the process holds now, so that what benchmarks before
// this one held (the memory bandwidth's 512 MiB among them) is not taken for this one's peak.
void resetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Lines of ordinary text, each a little different, up to the size.
fs::path writeArticle(const fs::path& folder) {
    const fs::path path = folder / kArticleName;
    std::ofstream out(path, std::ios::binary);
    std::string block;
    std::uint64_t written = 0;
    char line[96];
    for (std::uint64_t number = 1; written < kArticleBytes; ++number) {
        const int length = std::snprintf(
            line, sizeof line, "Line %09llu of a long article, read a page at a time.\r\n",
            static_cast<unsigned long long>(number));
        block.append(line, static_cast<std::size_t>(length));
        written += static_cast<std::uint64_t>(length);
        if (block.size() >= (std::size_t{1} << 20)) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
            block.clear();
        }
    }
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    return path;
}

void BM_PageThroughAGibibyteArticle(benchmark::State& state) {
    // A folder of its own: two runs side by side on one machine must not write one gibibyte
    // article into the same file.
    std::string pattern = fs::temp_directory_path() / "zelk-reliability-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path folder = pattern;
    writeArticle(folder);

    zelk::ViewerState viewer_state;
    viewer_state.magazine_directory = folder.string() + "/";
    viewer_state.entry_count = 1.0f;
    viewer_state.entries[1] = kArticleName;
    viewer_state.selection = 1.0f;

    resetPeakResident();
    const double before_mib = peakResidentMiB();
    std::uint64_t frames = 0;
    for (auto _ : state) {
        EnterPlatform platform;
        zelk::Console console(platform);
        console.open();
        zelk::PosixFileSystem files;
        zelk::MemoryPrinterPort printer_port;
        zelk::Printer printer(printer_port);
        zelk::ArticlePager(console, files, printer).run(viewer_state);
        frames += platform.frames();
    }
    const double after_mib = peakResidentMiB();
    std::error_code ignored;
    fs::remove_all(folder, ignored);

    state.counters["article_MiB"] = static_cast<double>(kArticleBytes) / (1 << 20);
    state.counters["frames_shown"] = static_cast<double>(frames);
    state.counters["peak_rss_before_MiB"] = before_mib;
    state.counters["peak_rss_after_MiB"] = after_mib;
    state.SetBytesProcessed(static_cast<std::int64_t>(kArticleBytes));
}
BENCHMARK(BM_PageThroughAGibibyteArticle)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
