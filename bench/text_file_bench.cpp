// Reading a large article line by line: the text reader asks for 128 bytes at a time, and the
// host file system must make that cost no more than a buffered reader.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "core/errors/error_number.h"
#include "core/files/text_file.h"
#include "platform/posix/posix_file_system.h"

namespace zelk {
namespace {

constexpr std::size_t kArticleBytes = 20 * 1024 * 1024;

// One generated article for the whole run, removed at the end.
class LargeArticle {
  public:
    LargeArticle() {
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() /
                ("zelk-bench-" + std::to_string(seed()) + ".TXT");
        std::mt19937 random(1234);
        std::string line;
        std::ofstream out(path_, std::ios::binary);
        std::size_t written = 0;
        while (written < kArticleBytes) {
            line.assign(20 + random() % 60, 'x');
            for (char& c : line) c = static_cast<char>('a' + random() % 26);
            line += "\r\n";
            out << line;
            written += line.size();
        }
        bytes_ = written;
    }
    ~LargeArticle() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    std::string path() const { return path_.string(); }
    std::size_t bytes() const { return bytes_; }

  private:
    std::filesystem::path path_;
    std::size_t bytes_ = 0;
};

const LargeArticle& article() {
    static const LargeArticle the_article;
    return the_article;
}

// Every block a system call of its own: what the reader would cost without the buffer. It
// opens its one file whatever the (upper-cased) name, and so has no folders to search.
class UnbufferedFileSystem : public FileSystem {
  public:
    explicit UnbufferedFileSystem(std::string path) : path_(std::move(path)) {}
    std::string findFirst(std::string_view) override { return {}; }
    void setExactPrefix(std::string) override {}
    std::optional<std::string> findMagazine(std::string_view) override { return std::nullopt; }
    int openForReading(std::string_view, FileHandle& handle) override {
        file_ = std::fopen(path_.c_str(), "rb");
        if (file_ == nullptr) return error::kFileNotFound;
        std::setvbuf(file_, nullptr, _IONBF, 0);
        handle = 1;
        return 0;
    }
    int read(FileHandle, std::span<std::uint8_t> buffer, std::size_t& bytes_read) override {
        bytes_read = std::fread(buffer.data(), 1, buffer.size(), file_);
        return 0;
    }
    int close(FileHandle) override { return std::fclose(file_) == 0 ? 0 : error::kAccessDenied; }

  private:
    std::string path_;
    std::FILE* file_ = nullptr;
};

void readArticle(benchmark::State& state, FileSystem& files) {
    for (auto _ : state) {
        TextFile file(files);
        file.open(article().path());
        std::size_t lines = 0;
        while (!file.atEnd()) {
            benchmark::DoNotOptimize(file.readLine());
            ++lines;
        }
        file.close();
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(article().bytes()));
}

void BM_TextFileOverPosixFileSystem(benchmark::State& state) {
    PosixFileSystem files;
    readArticle(state, files);
}
BENCHMARK(BM_TextFileOverPosixFileSystem)->Unit(benchmark::kMillisecond);

void BM_TextFileOverUnbufferedReads(benchmark::State& state) {
    UnbufferedFileSystem files(article().path());
    readArticle(state, files);
}
BENCHMARK(BM_TextFileOverUnbufferedReads)->Unit(benchmark::kMillisecond);

// The host file system alone, in the reader's 128-byte blocks: what the buffer leaves of the
// cost of the system calls.
void BM_PosixFileSystemBlocks(benchmark::State& state) {
    PosixFileSystem files;
    std::array<std::uint8_t, TextFile::kBlockBytes> block{};
    for (auto _ : state) {
        FileHandle handle = 0;
        if (files.openForReading(article().path(), handle) != 0) {
            state.SkipWithError("cannot open the article");
            return;
        }
        std::size_t got = 0;
        while (files.read(handle, block, got) == 0 && got > 0) benchmark::DoNotOptimize(block);
        files.close(handle);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(article().bytes()));
}
BENCHMARK(BM_PosixFileSystemBlocks)->Unit(benchmark::kMillisecond);

// The buffered reader of the standard library, splitting at LF, for comparison.
void BM_StandardGetline(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream in(article().path(), std::ios::binary);
        std::string line;
        std::size_t lines = 0;
        while (std::getline(in, line)) ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(article().bytes()));
}
BENCHMARK(BM_StandardGetline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelk
