// The export at the speed of its compressor: pages written a second for a dense article (goal:
// at least three times those before libdeflate and one bit a pixel, on one core, taskset -c 0),
// the sample's whole site and the total size of its pictures (goal: no larger than before),
// and each way of compressing a page picture measured on the same pages, by which the
// encoder's was chosen: zlib's levels and strategies and libdeflate's levels, at four bits a
// pixel (the 16 VGA colours) and at one (a page's two colours). bench/export-speed.sh runs
// these on one core and times ansilove on the same pages beside them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <png.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "export/export_command.h"
#include "platform/memory/memory_file_system.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_output_folder.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kDenseArticleBytes = 1100 * 1000;
constexpr int kLongestLine = 76;
constexpr std::uint64_t kSiteLimit = std::uint64_t{1} << 30;

// A folder of its own under the system's temporary folder, removed afterwards.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern = fs::temp_directory_path() / "zelk-export-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Prose-like lines of made-up words, up to 76 columns, every screen of the pager full: about
// 1.1 MB, a thousand pages. The same every run.
std::string denseArticle() {
    std::mt19937 random(1);
    std::uniform_int_distribution<int> letters(2, 9);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::vector<std::string> words(800);
    for (std::string& word : words) {
        const int length = letters(random);
        for (int i = 0; i < length; ++i) word += static_cast<char>(letter(random));
    }
    std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
    std::uniform_int_distribution<int> width(20, kLongestLine);
    std::string text;
    while (text.size() < kDenseArticleBytes) {
        std::string line;
        const int wanted = width(random);
        while (static_cast<int>(line.size()) < wanted) {
            const std::string& word = words[pick(random)];
            if (static_cast<int>(line.size() + word.size()) >= kLongestLine) break;
            line += word + " ";
        }
        text += line.substr(0, line.size() - 1) + "\r\n";
    }
    return text;
}

MemoryFileSystem& denseMagazine() {
    static MemoryFileSystem magazine;
    static const bool filled = [] {
        magazine.addFile("VIEW.DAT", "1\r\nDENSE.TXT   A dense article\r\n");
        magazine.addFile("DENSE.TXT", denseArticle());
        return true;
    }();
    static_cast<void>(filled);
    return magazine;
}

std::string sampleFolder() {
    return std::string(ZELK_SOURCE_DIR) + "/examples/magazine";
}

int pagesIn(const fs::path& site) {
    int pages = 0;
    for (const auto& entry : fs::directory_iterator(site)) {
        if (entry.path().extension() == ".png") ++pages;
    }
    return pages;
}

std::uintmax_t pictureBytes(const fs::path& site) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(site)) {
        if (entry.path().extension() == ".png") bytes += entry.file_size();
    }
    return bytes;
}

int exportInto(FileSystem& files, const std::string& folder, const fs::path& site) {
    fs::remove_all(site);
    PosixOutputFolder out(site.string());
    // Its one line of summary goes where nobody reads it, not among the figures.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int nowhere = ::open("/dev/null", O_WRONLY);
    ::dup2(nowhere, STDOUT_FILENO);
    const int status = runExport(files, folder, out, {kSiteLimit, false});
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(nowhere);
    return status;
}

void BM_ExportDenseArticle(benchmark::State& state) {
    ScratchFolder scratch;
    int pages = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (exportInto(denseMagazine(), "", scratch.path() / "site") != 0) {
            state.SkipWithError("the export failed");
            return;
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        pages = pagesIn(scratch.path() / "site");
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] = pages * static_cast<double>(state.iterations()) / seconds;
    state.counters["picture_KB"] = static_cast<double>(pictureBytes(scratch.path() / "site")) / 1e3;
}
BENCHMARK(BM_ExportDenseArticle)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ExportSample(benchmark::State& state) {
    ScratchFolder scratch;
    PosixFileSystem files;
    for (auto _ : state) {
        if (exportInto(files, sampleFolder(), scratch.path() / "site") != 0) {
            state.SkipWithError("the export failed");
            return;
        }
    }
    std::uintmax_t site_bytes = 0;
    for (const auto& entry : fs::directory_iterator(scratch.path() / "site")) {
        site_bytes += entry.file_size();
    }
    state.counters["pages"] = pagesIn(scratch.path() / "site");
    state.counters["picture_bytes"] = static_cast<double>(pictureBytes(scratch.path() / "site"));
    state.counters["site_bytes"] = static_cast<double>(site_bytes);
}
BENCHMARK(BM_ExportSample)->Unit(benchmark::kMillisecond);

// ansilove, the renderer of code page 437 art, drawing the dense article's first pages in one
// run, as one picture of all their lines (its own 4-bit PNG): its time per page. The lines are
// shorter than a row, so the pager's pages are exactly 24 of them each.
void BM_AnsiloveSamePages(benchmark::State& state) {
    constexpr std::size_t kPages = 100;
    constexpr std::size_t kLinesPerPage = 24;
    ScratchFolder scratch;
    const std::string article = denseArticle();
    std::size_t end = 0;
    for (std::size_t line = 0; line < kPages * kLinesPerPage; ++line) {
        end = article.find("\r\n", end) + 2;
    }
    const fs::path pages = scratch.path() / "pages.ans";
    std::ofstream(pages, std::ios::binary) << article.substr(0, end);
    const std::string command = "ansilove -q -t ans -o '" + pages.string() + ".png' '" +
                                pages.string() + "' >/dev/null 2>&1";
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ansilove did not run (scripts/install-deps.sh test)");
            return;
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["ms_per_page"] =
        seconds * 1e3 / (static_cast<double>(kPages) * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_AnsiloveSamePages)->Iterations(3)->Unit(benchmark::kMillisecond);

// The pages of an export as their pixels' colour indices, read back from its pictures.
using Pixels = std::vector<std::uint8_t>;  // 640 x 480, row after row

std::vector<Pixels> pagesOf(const fs::path& site) {
    std::vector<Pixels> pages;
    for (const auto& entry : fs::directory_iterator(site)) {
        if (entry.path().extension() != ".png") continue;
        std::FILE* file = std::fopen(entry.path().c_str(), "rb");
        png_structp reader =
            png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(reader);
        png_init_io(reader, file);
        png_read_info(reader, info);
        png_colorp palette = nullptr;
        int colours = 0;
        png_get_PLTE(reader, info, &palette, &colours);
        png_set_packing(reader);  // a byte a pixel: the palette index
        png_read_update_info(reader, info);
        const auto width = png_get_image_width(reader, info);
        const auto height = png_get_image_height(reader, info);
        Pixels pixels(static_cast<std::size_t>(width) * height);
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(reader, pixels.data() + y * width, nullptr);
        // Back to the VGA colours the palette names: black is 0, the ink its own index.
        std::vector<std::uint8_t> vga(static_cast<std::size_t>(colours));
        for (int i = 0; i < colours; ++i) {
            const std::uint32_t rgb = static_cast<std::uint32_t>(palette[i].red) << 16 |
                                      static_cast<std::uint32_t>(palette[i].green) << 8 |
                                      palette[i].blue;
            for (std::size_t colour = 0; colour < 16; ++colour) {
                static constexpr std::uint32_t kVga[16] = {
                    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
                if (kVga[colour] == rgb)
                    vga[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(colour);
            }
        }
        for (std::uint8_t& pixel : pixels) pixel = vga[pixel];
        png_destroy_read_struct(&reader, &info, nullptr);
        std::fclose(file);
        pages.push_back(std::move(pixels));
    }
    return pages;
}

const std::vector<Pixels>& samplePages() {
    static const std::vector<Pixels> pages = [] {
        ScratchFolder scratch;
        PosixFileSystem files;
        exportInto(files, sampleFolder(), scratch.path() / "site");
        return pagesOf(scratch.path() / "site");
    }();
    return pages;
}

const std::vector<Pixels>& densePages() {
    static const std::vector<Pixels> pages = [] {
        ScratchFolder scratch;
        exportInto(denseMagazine(), "", scratch.path() / "site");
        return pagesOf(scratch.path() / "site");
    }();
    return pages;
}

// PNG rows, unfiltered: a filter byte, then the pixels at four bits (the VGA index) or at one
// (1 where the pixel is not black, a page being black and one ink).
std::vector<std::uint8_t> pngRows(const Pixels& pixels, int bits) {
    constexpr int kWidth = 640;
    const int per_byte = 8 / bits;
    std::vector<std::uint8_t> rows;
    for (std::size_t y = 0; y < pixels.size() / kWidth; ++y) {
        rows.push_back(0);
        for (int x = 0; x < kWidth; x += per_byte) {
            unsigned packed = 0;
            for (int k = 0; k < per_byte; ++k) {
                const std::uint8_t pixel = pixels[y * kWidth + static_cast<std::size_t>(x + k)];
                packed = packed << bits | (bits == 1 ? unsigned{pixel != 0} : pixel);
            }
            rows.push_back(static_cast<std::uint8_t>(packed));
        }
    }
    return rows;
}

using Compressor = std::function<std::size_t(const std::vector<std::uint8_t>&)>;

Compressor zlibCompressor(int level, int strategy) {
    return [level, strategy](const std::vector<std::uint8_t>& rows) {
        std::vector<std::uint8_t> out(compressBound(static_cast<uLong>(rows.size())));
        z_stream stream{};
        deflateInit2(&stream, level, Z_DEFLATED, 15, 8, strategy);
        stream.next_in = const_cast<Bytef*>(rows.data());
        stream.avail_in = static_cast<uInt>(rows.size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, Z_FINISH);
        const std::size_t written = stream.total_out;
        deflateEnd(&stream);
        return written;
    };
}

Compressor libdeflateCompressor(int level) {
    return [level](const std::vector<std::uint8_t>& rows) {
        static thread_local int made_level = -1;
        static thread_local libdeflate_compressor* compressor = nullptr;
        if (made_level != level) {
            libdeflate_free_compressor(compressor);
            compressor = libdeflate_alloc_compressor(level);
            made_level = level;
        }
        std::vector<std::uint8_t> out(libdeflate_zlib_compress_bound(compressor, rows.size()));
        return libdeflate_zlib_compress(compressor, rows.data(), rows.size(), out.data(),
                                        out.size());
    };
}

void measureCompression(benchmark::State& state, const std::vector<Pixels>& pages, int bits,
                        const Compressor& compress) {
    std::vector<std::vector<std::uint8_t>> rows;
    for (const Pixels& page : pages) rows.push_back(pngRows(page, bits));
    std::size_t bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        bytes = 0;
        for (const auto& page : rows) bytes += compress(page);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double compressed =
        static_cast<double>(rows.size()) * static_cast<double>(state.iterations());
    state.counters["us_per_page"] = seconds * 1e6 / compressed;
    state.counters["bytes"] = static_cast<double>(bytes);
}

void registerCompressions() {
    struct Way {
        const char* name;
        int bits;
        Compressor compress;
    };
    const Way ways[] = {
        {"4bit_zlib6_before", 4, zlibCompressor(6, Z_DEFAULT_STRATEGY)},
        {"4bit_zlib6_filtered", 4, zlibCompressor(6, Z_FILTERED)},
        {"4bit_zlib1", 4, zlibCompressor(1, Z_DEFAULT_STRATEGY)},
        {"4bit_zlib_rle", 4, zlibCompressor(6, Z_RLE)},
        {"4bit_zlib9", 4, zlibCompressor(9, Z_DEFAULT_STRATEGY)},
        {"4bit_libdeflate4", 4, libdeflateCompressor(4)},
        {"4bit_libdeflate6", 4, libdeflateCompressor(6)},
        {"4bit_libdeflate7", 4, libdeflateCompressor(7)},
        {"1bit_zlib6", 1, zlibCompressor(6, Z_DEFAULT_STRATEGY)},
        {"1bit_libdeflate1", 1, libdeflateCompressor(1)},
        {"1bit_libdeflate3", 1, libdeflateCompressor(3)},
        {"1bit_libdeflate6_now", 1, libdeflateCompressor(6)},
        {"1bit_libdeflate9", 1, libdeflateCompressor(9)},
    };
    for (const Way& way : ways) {
        for (const bool dense : {false, true}) {
            const std::string name =
                std::string("BM_PictureCompression/") + (dense ? "dense/" : "sample/") + way.name;
            const int bits = way.bits;
            const Compressor compress = way.compress;
            benchmark::RegisterBenchmark(name.c_str(), [dense, bits,
                                                        compress](benchmark::State& state) {
                measureCompression(state, dense ? densePages() : samplePages(), bits, compress);
            })->Unit(benchmark::kMillisecond);
        }
    }
}

const bool registered = (registerCompressions(), true);

}  // namespace
}  // namespace zelk
