#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zelk::testing {

// The real program as the build made it.
std::string viewerProgram();

// A run of a program in a child of the test, with limits on the child alone: its address space
// (as `ulimit -v`), the size of any file it writes (as `ulimit -f`, with SIGXFSZ ignored, so
// that a write past it fails as on a full disk) and its time. Standard input is empty.
struct ProgramRun {
    std::vector<std::string> argv;  // the program first
    // Variables set for the child; an empty value removes the variable.
    std::map<std::string, std::string> environment;
    std::string working_folder = ".";
    std::uint64_t address_space_bytes = 0;  // 0: no limit
    std::uint64_t file_size_bytes = 0;      // 0: no limit
    std::chrono::milliseconds time_limit{30000};
};

struct ProgramEnd {
    // The exit status; the negated signal when a signal ended the child; nothing when it ran
    // past its time and was killed.
    std::optional<int> status;
    std::string standard_output;
    std::string standard_error;
};

ProgramEnd runProgram(const ProgramRun& run);

// The environment changes that leave the program no display to open.
std::map<std::string, std::string> headlessEnvironment();

}  // namespace zelk::testing
