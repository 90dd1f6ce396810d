#pragma once

#include "core/ports/program_runner.h"

namespace zelk {

// Programs of a Linux host, started by posix_spawn with the arguments as a vector, found on the
// PATH of the environment.
class PosixProgramRunner : public ProgramRunner {
  public:
    std::string find(std::string_view program) override;
    Ended run(const std::string& path, const std::vector<std::string>& arguments) override;
};

}  // namespace zelk
