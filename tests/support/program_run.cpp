/*
 * Runs a program in a forked child, gathers its two output streams through pipes and kills it when
 * its time is up. Everything that allocates memory, such as the argument and environment arrays,
 * is made before the fork, because the child may only make simple system calls. The parent then
 * reads both pipes side by side until both are closed, and only after that collects the exit
 * status.
 */
#include "support/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

namespace zelk::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Only async-signal-safe calls between fork and exec: the test may run threads.
[[noreturn]] void startChild(const ProgramRun& run, const std::vector<char*>& argv,
                             const std::vector<char*>& environment, int output, int error) {
    // dup2 gives copies without the close-on-exec flag, so the standard streams survive the exec
    // while the pipes' own descriptors close. Status 126 means the setup failed, 127 that the
    // program could not be started.
    const int input = ::open("/dev/null", O_RDONLY);
    if (input < 0 || ::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 ||
        ::dup2(error, STDERR_FILENO) < 0 || ::chdir(run.working_folder.c_str()) != 0) {
        ::_exit(126);
    }
    // Resource limits outlast the exec, so setting them here binds the program and leaves the test
    // itself alone.
    if (run.address_space_bytes != 0) {
        const rlimit limit{run.address_space_bytes, run.address_space_bytes};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    }
    if (run.file_size_bytes != 0) {
        const rlimit limit{run.file_size_bytes, run.file_size_bytes};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
        ::signal(SIGXFSZ, SIG_IGN);
    }
    ::execve(argv[0], argv.data(), environment.data());
    ::_exit(127);
}

// Starts from the test's own environment and lays the changes over it, so {"DISPLAY", ""} takes
// DISPLAY away and leaves the rest.
std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& changes) {
    std::map<std::string, std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string text(*variable);
        // Splits at the first equals sign, since a value may hold more: "A=b=c" gives A the value
        // "b=c".
        const auto equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : changes) {
        if (value.empty()) {
            variables.erase(name);
        } else {
            variables[name] = value;
        }
    }
    std::vector<std::string> texts;
    for (const auto& [name, value] : variables) texts.push_back(name + "=" + value);
    return texts;
}

}  // namespace

std::string viewerProgram() {
    return std::string(ZELK_BINARY_DIR) + "/zelkview";
}

std::map<std::string, std::string> headlessEnvironment() {
    return {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
}

ProgramEnd runProgram(const ProgramRun& run) {
    ProgramEnd end;
    // execve wants writable char pointers, so the strings are copied. The copies must not change
    // once their addresses are taken, or the pointers would dangle.
    std::vector<std::string> arguments = run.argv;
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = childEnvironment(run.environment);
    std::vector<char*> environment;
    for (std::string& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);

    std::array<int, 2> output{-1, -1};
    std::array<int, 2> error{-1, -1};
    // A pipe that cannot be made gives an end without a status, just as a timeout does.
    if (::pipe2(output.data(), O_CLOEXEC) != 0) return end;
    if (::pipe2(error.data(), O_CLOEXEC) != 0) {
        ::close(output[0]);
        ::close(output[1]);
        return end;
    }
    // The parent closes its write ends right after the fork; if it kept them, its reads would
    // never see the end of the output.
    const pid_t child = ::fork();
    if (child == 0) startChild(run, argv, environment, output[1], error[1]);
    ::close(output[1]);
    ::close(error[1]);

    const Clock::time_point deadline = Clock::now() + run.time_limit;
    std::array<pollfd, 2> watched{{{output[0], POLLIN, 0}, {error[0], POLLIN, 0}}};
    std::array<std::string*, 2> into{&end.standard_output, &end.standard_error};
    int open_pipes = 2;
    bool killed = false;
    while (open_pipes > 0) {
        // Rounds down to whole milliseconds, so a remainder under one millisecond already counts
        // as time up.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Killed once only; the loop then goes on to collect what is still in the pipes.
        if (left.count() <= 0 && !killed) {
            ::kill(child, SIGKILL);
            killed = true;
        }
        if (::poll(watched.data(), watched.size(), killed ? 1000 : static_cast<int>(left.count())) <
                0 &&
            errno != EINTR) {
            break;
        }
        for (std::size_t i = 0; i < watched.size(); ++i) {
            // Any event leads to a read, not just POLLIN: a pipe whose writer has gone may report
            // only a hang-up, and the read then returns 0.
            if (watched[i].fd < 0 || watched[i].revents == 0) continue;
            char buffer[65536];
            const ssize_t got = ::read(watched[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                into[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(watched[i].fd);
                // poll skips negative descriptors, so a finished pipe drops out while the indexes
                // still match those of the target strings.
                watched[i].fd = -1;
                --open_pipes;
            }
        }
    }
    // Descriptors are still open here only if poll itself failed.
    for (const pollfd& pipe : watched) {
        if (pipe.fd >= 0) ::close(pipe.fd);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || killed) return end;
    // An exit with 3 gives 3, an end by signal 11 gives -11.
    end.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return end;
}

}  // namespace zelk::testing
