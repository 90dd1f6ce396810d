/*
 * Runs a script that starts and stops a print service, and talks to that service through shell
 * commands and files in its folder. The constructor starts it and records the outcome in the
 * state; the destructor first puts the environment back and then stops it. Clients are directed to
 * it for one command by command(), or for the whole process by pointClientsHere(). The waiting
 * methods poll the service's folder or its reported status until a deadline.
 */
#include "support/private_cupsd.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include "support/file_bytes.h"
#include "support/poll_until.h"

namespace zelk::testing {

namespace {

constexpr int kCannotRunStatus = 77;
constexpr std::chrono::milliseconds kPollInterval{20};
constexpr char kJobPrefix[] = "job-";

// Makes one shell word of any text. A quote inside closes the quoted part, adds an escaped quote
// and opens a new part, so it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string result = "'";
    for (const char c : text) {
        if (c == '\'') {
            result += "'\\''";
        } else {
            result += c;
        }
    }
    return result + "'";
}

// The status stays -1 when the pipe cannot be opened or the command does not exit normally.
struct CommandResult {
    int exit_status = -1;
    std::string output;
};

CommandResult run(const std::string& shell_command) {
    CommandResult result;
    FILE* pipe = popen(shell_command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    std::size_t count = 0;
    // Read to the end before pclose, so the command is not cut off while it still has output to
    // write.
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, count);
    const int status = pclose(pipe);
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    return result;
}

}  // namespace

// folder_ can copy the path because temp_ is declared, and so built, before it. For the same
// reason temp_ is destroyed last, after the destructor's body has run the stop command.
PrivateCupsd::PrivateCupsd(const std::filesystem::path& source_dir)
    : script_(source_dir / "scripts" / "private-cupsd.sh"), folder_(temp_.path()) {
    if (temp_.path().empty()) {
        problem_ = "cannot make a temporary folder";
        return;
    }
    const CommandResult started =
        run(quoted(script_.string()) + " start " + quoted(folder_.string()) + " 2>&1");
    if (started.exit_status == 0) {
        state_ = State::Running;
    } else {
        // Only the script's own status for a machine that cannot run it counts as CannotRun;
        // anything else, the -1 of run() included, is a failure.
        state_ = started.exit_status == kCannotRunStatus ? State::CannotRun : State::Failed;
        problem_ = started.output;
    }
}

PrivateCupsd::~PrivateCupsd() {
    // Newest first, so that a variable saved twice ends with its oldest value.
    for (auto saved = saved_environment_.rbegin(); saved != saved_environment_.rend(); ++saved) {
        if (saved->was_set) {
            setenv(saved->name.c_str(), saved->value.c_str(), 1);
        } else {
            unsetenv(saved->name.c_str());
        }
    }
    // The service goes before its folder does.
    if (!folder_.empty()) {
        run(quoted(script_.string()) + " stop " + quoted(folder_.string()) + " 2>&1");
    }
}

void PrivateCupsd::setVariable(const std::string& name, const char* value) {
    const char* old = std::getenv(name.c_str());
    // The old value is copied before the change, since setenv may invalidate the pointer from
    // getenv. The flag tells an unset variable from an empty one.
    saved_environment_.push_back({name, old != nullptr, old ? old : ""});
    if (value) {
        setenv(name.c_str(), value, 1);
    } else {
        unsetenv(name.c_str());
    }
}

void PrivateCupsd::pointClientsHere() {
    setVariable("CUPS_SERVER", server().c_str());
    setVariable("CUPS_SERVERROOT", (folder_ / "etc").c_str());
    setVariable("HOME", (folder_ / "home").c_str());
    setVariable("PRINTER", nullptr);
    setVariable("LPDEST", nullptr);
}

void PrivateCupsd::setBackendFault(std::string_view fault) const {
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // next command runs.
    std::ofstream(folder_ / "backend-fault") << fault << '\n';
}

void PrivateCupsd::freeze() const {
    run("kill -STOP \"$(cat " + quoted((folder_ / "cupsd.pid").string()) + ")\"");
}

void PrivateCupsd::thaw() const {
    run("kill -CONT \"$(cat " + quoted((folder_ / "cupsd.pid").string()) + ")\"");
}

std::string PrivateCupsd::command(const std::string& shell_command) const {
    // The variables go to the child alone. The command is quoted as a single word for the inner
    // sh, so its own pipes and redirections run in that environment too.
    return run("env -u PRINTER -u LPDEST CUPS_SERVER=" + quoted(server()) +
               " CUPS_SERVERROOT=" + quoted((folder_ / "etc").string()) +
               " HOME=" + quoted((folder_ / "home").string()) + " sh -c " + quoted(shell_command))
        .output;
}

std::vector<std::string> PrivateCupsd::waitForJobs(std::size_t count,
                                                   std::chrono::milliseconds deadline) const {
    // Keyed by number, so job 10 follows job 9; sorted by name it would come before.
    std::map<int, std::filesystem::path> jobs;
    pollUntil(
        [&] {
            // Each scan starts afresh, so the count is of the files there now.
            jobs.clear();
            for (const auto& entry : std::filesystem::directory_iterator(folder_ / "out")) {
                const std::string name = entry.path().filename().string();
                if (name.starts_with(kJobPrefix)) {
                    // sizeof counts the closing null, so 4 characters are skipped and "job-12"
                    // gives 12.
                    jobs[std::stoi(name.substr(sizeof kJobPrefix - 1))] = entry.path();
                }
            }
            return jobs.size() >= count;
        },
        deadline, kPollInterval);
    std::vector<std::string> bytes;
    for (const auto& [job, path] : jobs) bytes.push_back(fileBytes(path));
    return bytes;
}

bool PrivateCupsd::waitUntilStopped(std::chrono::milliseconds deadline) const {
    return pollUntil(
        [this] { return command("lpstat -p P").find("disabled") != std::string::npos; }, deadline,
        kPollInterval);
}

}  // namespace zelk::testing
