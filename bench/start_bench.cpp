// From the start of a program to its first screen on a terminal, and its resident memory then:
// the viewer in text cells beside `less` showing the first page of a file, both on a
// pseudo-terminal of 80x30 read by the benchmark until the screen's text has come. The viewer's
// first screen is the title's first frame; less's the first page of the sample's feature.
// Peak resident memory (VmHWM) is read once the screen is there, before the program is ended.
// VIEWER=path times another build of the viewer beside the same less.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::string kSample = std::string(ZELK_SOURCE_DIR) + "/examples/magazine";

// The peak resident memory of the process, in kB.
long peakKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

void startToScreen(benchmark::State& state, const std::vector<std::string>& command,
                   std::string_view screen_text) {
    double peak_kb = 0;
    for (auto _ : state) {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 30;
        int master = -1;
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid == 0) {
            setenv("DISPLAY", "", 1);
            setenv("TERM", "xterm", 1);
            setenv("LESS", "", 1);
            if (chdir(kSample.c_str()) != 0) _exit(126);
            std::vector<char*> argv;
            for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        std::string seen;
        bool shown = false;
        while (!shown) {
            pollfd readable{master, POLLIN, 0};
            if (poll(&readable, 1, 5000) <= 0) break;
            char buffer[65536];
            const ssize_t count = read(master, buffer, sizeof buffer);
            if (count <= 0) break;
            seen.append(buffer, static_cast<std::size_t>(count));
            shown = seen.find(screen_text) != std::string::npos;
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        peak_kb += static_cast<double>(peakKilobytes(pid));
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        close(master);
        if (!shown) state.SkipWithError("the first screen did not come");
    }
    state.counters["peak_kB"] = benchmark::Counter(peak_kb, benchmark::Counter::kAvgIterations);
}

void BM_StartToTitleInCells(benchmark::State& state) {
    const char* other = std::getenv("VIEWER");
    const std::string viewer = other != nullptr && *other != '\0'
                                   ? std::string(other)
                                   : std::string(ZELK_BINARY_DIR) + "/zelkview";
    startToScreen(state, {viewer, "--terminal=cells"}, "ZELK MAGAZINE VIEW");
}
BENCHMARK(BM_StartToTitleInCells)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// The feature's first page ends with this line (its 29th on a screen of 30 rows).
void BM_LessStartToFirstPage(benchmark::State& state) {
    std::ifstream article(kSample + "/HISTORY.TXT");
    std::string line;
    for (int i = 0; i < 29 && std::getline(article, line); ++i) {
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    startToScreen(state, {"less", "HISTORY.TXT"}, line.substr(0, 40));
}
BENCHMARK(BM_LessStartToFirstPage)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
