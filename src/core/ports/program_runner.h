#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

// Another program of the host, run as a process of its own and never through a shell, so that
// no name or argument (a folder a person named, say) is ever read as a command.
class ProgramRunner {
  public:
    virtual ~ProgramRunner() = default;

    // The program a name stands for: a name with a "/" in it is a path, taken as it is; any
    // other is looked for in the folders of the search path. Empty when no program that can be
    // run stands there.
    virtual std::string find(std::string_view program) = 0;

    struct Ended {
        // The exit status, or 128 and the number of the signal that ended it; nothing when the
        // program could not be started, and then why.
        std::optional<int> status;
        std::string failure;
    };
    // Runs the program found, with these arguments after its name, with nothing on its
    // standard input and its output on the standard error; waits for its end.
    virtual Ended run(const std::string& path, const std::vector<std::string>& arguments) = 0;
};

}  // namespace zelk
