// The real program meeting an archive while memory runs out, or while it is asked to end: every
// allocation on the way made the first to fail (a preloaded library), the address space made
// too small at every size around what the archive needs (as `ulimit -v`), on the command line
// (with and without a terminal to draw the error stop) and at the prompt; an end signal while
// the archive opens at the prompt. Not with the address sanitizer, which can neither be
// preloaded after nor live in a small address space.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>

#include "support/program_run.h"
#include "support/pseudo_terminal.h"
#include "support/raw_zip.h"
#include "support/temp_folder.h"
#include "support/zip_builder.h"

namespace zelk::testing {
namespace {

using namespace std::chrono_literals;

#if !defined(__SANITIZE_ADDRESS__)

// A magazine that opens, and the terminal host's refusal of a standard input that is no
// terminal, which ends the run right after it: the whole path of a MAGAZINE on the command line.
constexpr int kNoTerminalStatus = 5;
constexpr int kOutOfMemoryStatus = 14;
const std::string kOutOfMemoryReport = "\nError 14\n";
constexpr std::uint64_t kStep = 256 * 1024;

void writeMagazine(const TempFolder& folder, const std::string& name) {
    ZipBuilder zip;
    zip.add("VIEW.DAT", "1\r\nA.TXT      The article\r\n");
    zip.add("A.TXT", "The article's one line.\r\n");
    ASSERT_TRUE(zip.write(folder / name));
}

// An archive whose directory takes megabytes to open.
void writeLargeDirectory(const TempFolder& folder, const std::string& name) {
    constexpr int kMembers = 60000;
    RawZip zip;
    zip.add("VIEW.DAT", "1\r\nM1.TXT\r\n");
    for (int member = 1; member < kMembers; ++member) zip.add("M" + std::to_string(member), "x");
    ASSERT_TRUE(zip.write(folder / name));
}

// The least address space limit, to within the step, at which the run gets through; it gets
// through at the one given.
template <typename GetsThrough>
std::uint64_t leastLimitThatGetsThrough(std::uint64_t enough, std::uint64_t step,
                                        GetsThrough gets_through) {
    std::uint64_t too_small = 0;
    while (enough - too_small > step) {
        const std::uint64_t middle = (too_small + enough) / 2;
        (gets_through(middle) ? enough : too_small) = middle;
    }
    return enough;
}

ProgramRun commandLine(const TempFolder& folder, const std::string& magazine) {
    ProgramRun run;
    run.argv = {viewerProgram(), "--terminal=cells", magazine};
    run.environment = headlessEnvironment();
    run.working_folder = folder.path();
    return run;
}

TEST(ArchiveMemory, EveryAllocationOfTheOpeningThatFailsIsError14OnTheCommandLine) {
    TempFolder folder;
    writeMagazine(folder, "m.zip");
    ProgramRun run = commandLine(folder, "m.zip");
    run.environment["LD_PRELOAD"] = ZELK_FAILING_ALLOCATIONS;
    run.environment["ZELK_FAIL_ALLOCATIONS_AFTER_OPENING"] = "m.zip";
    // From the archive's opening on, each allocation in turn is the first to fail, until the
    // run gets past them all.
    constexpr int kMostAllocations = 2000;
    int spared = 0;
    for (; spared < kMostAllocations; ++spared) {
        SCOPED_TRACE(::testing::Message() << spared << " allocations spared");
        run.environment["ZELK_FAIL_ALLOCATIONS_FROM"] = std::to_string(spared);
        const ProgramEnd end = runProgram(run);
        ASSERT_TRUE(end.status.has_value());
        if (*end.status == kNoTerminalStatus) break;
        ASSERT_EQ(*end.status, kOutOfMemoryStatus) << end.standard_error;
        ASSERT_EQ(end.standard_error, kOutOfMemoryReport);
    }
    EXPECT_GT(spared, 10) << "the opening allocates, in the archive library and here";
    EXPECT_LT(spared, kMostAllocations);
}

// The archive's directory takes megabytes; under every limit of the address space from a few
// megabytes below what the run needs up to it, the run ends with error 14, never by a signal,
// never as a magazine not found.
TEST(ArchiveMemory, AnAddressSpaceTooSmallForTheArchiveIsError14) {
    TempFolder folder;
    writeLargeDirectory(folder, "big.zip");
    ProgramRun run = commandLine(folder, "big.zip");
    const auto getsThrough = [&](std::uint64_t bytes) {
        run.address_space_bytes = bytes;
        return runProgram(run).status == kNoTerminalStatus;
    };
    constexpr std::uint64_t kEnough = std::uint64_t{1} << 30;
    ASSERT_TRUE(getsThrough(kEnough));
    const std::uint64_t enough = leastLimitThatGetsThrough(kEnough, kStep, getsThrough);
    constexpr int kLimitsBelow = 16;
    for (int below = 1; below <= kLimitsBelow; ++below) {
        run.address_space_bytes = enough - static_cast<std::uint64_t>(below) * kStep;
        SCOPED_TRACE(::testing::Message() << run.address_space_bytes / 1024 << " KiB");
        const ProgramEnd end = runProgram(run);
        ASSERT_TRUE(end.status.has_value());
        EXPECT_EQ(*end.status, kOutOfMemoryStatus) << end.standard_error;
        EXPECT_EQ(end.standard_error, kOutOfMemoryReport);
    }
}

// In a terminal the error stop then draws its screen, which lives on the stack: the stack must
// still be able to grow once the address space is used up, or the run ends by SIGSEGV. The
// limits come closer together here, since the stack's shortfall is a narrow band.
TEST(ArchiveMemory, AnAddressSpaceUsedUpBeforeTheTerminalsScreenIsError14) {
    constexpr std::uint64_t kCloseStep = 32 * 1024;
    constexpr int kLimitsBelow = 32;
    TempFolder folder;
    writeLargeDirectory(folder, "big.zip");
    std::string output;
    // The end of the run; nothing when it still runs (the archive opened) after the wait.
    const auto runWithin = [&](std::uint64_t bytes,
                               std::chrono::milliseconds wait) -> std::optional<int> {
        const std::string limited = "ulimit -v " + std::to_string(bytes / 1024) +
                                    " && exec \"$0\" --terminal=cells big.zip";
        PseudoTerminal terminal({"/bin/sh", "-c", limited, viewerProgram()}, headlessEnvironment(),
                                folder.path());
        const std::optional<int> status = terminal.waitForExit(wait);
        output = terminal.output();
        if (!status) terminal.endWith(SIGKILL);
        return status;
    };

    // An error stop ends well within the wait; one that took longer would only move the limits
    // found lower.
    constexpr auto kOpeningWait = 300ms;
    const auto getsThrough = [&](std::uint64_t bytes) {
        return !runWithin(bytes, kOpeningWait).has_value();
    };
    constexpr std::uint64_t kEnough = std::uint64_t{256} << 20;
    ASSERT_TRUE(getsThrough(kEnough)) << output;
    const std::uint64_t enough = leastLimitThatGetsThrough(kEnough, kCloseStep, getsThrough);
    for (int below = 1; below <= kLimitsBelow; ++below) {
        const std::uint64_t limit = enough - static_cast<std::uint64_t>(below) * kCloseStep;
        SCOPED_TRACE(::testing::Message() << limit / 1024 << " KiB");
        EXPECT_EQ(runWithin(limit, 10s), kOutOfMemoryStatus) << output;
        EXPECT_NE(output.find("Error 14"), std::string::npos) << output;
    }
}

// At the prompt, memory that runs out while the typed folder's archive opens is the error stop
// 14, not the repair screen.
TEST(ArchiveMemory, MemoryThatRunsOutAtThePromptIsError14) {
    for (const char* spared : {"0", "10", "40"}) {
        SCOPED_TRACE(::testing::Message() << spared << " allocations spared");
        TempFolder folder;
        writeMagazine(folder, "m.zip");
        auto environment = headlessEnvironment();
        environment["LD_PRELOAD"] = ZELK_FAILING_ALLOCATIONS;
        environment["ZELK_FAIL_ALLOCATIONS_AFTER_OPENING"] = "m.zip";
        environment["ZELK_FAIL_ALLOCATIONS_FROM"] = spared;
        PseudoTerminal terminal({viewerProgram(), "--terminal=cells"}, environment, folder.path());
        ASSERT_TRUE(terminal.readUntil("CONTINUE", 10s));
        terminal.type("\r");
        ASSERT_TRUE(terminal.readUntil("DIRECTORY"));
        terminal.type("m.zip/\r");
        EXPECT_EQ(terminal.waitForExit(), kOutOfMemoryStatus);
        EXPECT_NE(terminal.output().find("Error 14"), std::string::npos) << terminal.output();
        EXPECT_EQ(terminal.output().find("DOES NOT CONTAIN"), std::string::npos);
    }
}

// SIGTERM arrives as the typed folder's archive opens: the opening ends at its next step and
// the viewer makes its normal end, with no screen after the prompt.
TEST(ArchiveMemory, AnEndSignalWhileTheArchiveOpensEndsTheViewerThere) {
    TempFolder folder;
    writeMagazine(folder, "m.zip");
    auto environment = headlessEnvironment();
    environment["LD_PRELOAD"] = ZELK_FAILING_ALLOCATIONS;
    environment["ZELK_END_SIGNAL_AFTER_OPENING"] = "m.zip";
    PseudoTerminal terminal({viewerProgram(), "--terminal=cells"}, environment, folder.path());
    ASSERT_TRUE(terminal.readUntil("CONTINUE", 10s));
    terminal.type("\r");
    ASSERT_TRUE(terminal.readUntil("DIRECTORY"));
    terminal.type("m.zip/\r");
    EXPECT_EQ(terminal.waitForExit(), 0);
    EXPECT_EQ(terminal.output().find("QUIT"), std::string::npos) << "the contents were shown";
    EXPECT_EQ(terminal.output().find("DOES NOT CONTAIN"), std::string::npos);
}

#endif

}  // namespace
}  // namespace zelk::testing
