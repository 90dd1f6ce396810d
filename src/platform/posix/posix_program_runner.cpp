/*
 * Finds a program as a shell would, by its path or along PATH, and runs it to its end with no
 * shell between. run() prepares the arguments, streams and signals, starts the child and blocks
 * until it has ended. It gives back an exit status, or no status and a message when the program
 * could not be started or waited for.
 */
#include "platform/posix/posix_program_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace zelk {

namespace {

constexpr char kPathListSeparator = ':';
constexpr int kSignalStatusBase = 128;

// The file type is checked as well because a folder can pass the X_OK test too, where the
// permission means searching it.
bool canRun(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string PosixProgramRunner::find(std::string_view program) {
    if (program.empty() || program.find('\0') != std::string_view::npos) return {};
    const std::string name(program);
    if (name.find('/') != std::string::npos) return canRun(name) ? name : std::string();
    const char* search_path = std::getenv("PATH");
    if (search_path == nullptr) return {};
    const std::string_view folders(search_path);
    // For "/usr/bin:/bin" the entries start at 0 and 9; the next start is 14, past the length of
    // 13, which ends the loop.
    for (std::size_t start = 0; start <= folders.size();) {
        auto end = folders.find(kPathListSeparator, start);
        if (end == std::string_view::npos) end = folders.size();
        const std::string_view folder = folders.substr(start, end - start);
        start = end + 1;
        // An empty entry would be the current folder, which a person's own folders never mean
        // to offer programs from.
        if (folder.empty()) continue;
        const std::string candidate = std::string(folder) + "/" + name;
        if (canRun(candidate)) return candidate;
    }
    return {};
}

ProgramRunner::Ended PosixProgramRunner::run(const std::string& path,
                                             const std::vector<std::string>& arguments) {
    // The path comes first as argv[0]. The pointers are taken only once this vector is complete,
    // since growing it could move the strings, and it has to outlive the spawn.
    std::vector<std::string> words{path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The program's standard output goes where standard error goes, so nothing it prints mixes
    // into the viewer's own output.
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    // The program starts as a shell would start it: an ignored signal stays ignored across
    // exec, and the viewer ignores SIGPIPE for its own sake, not the program's; nor is any
    // signal it holds back the program's to hold.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t child = -1;
    const int started =
        ::posix_spawn(&child, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number instead of setting errno.
    if (started != 0) return {std::nullopt, path + ": " + std::strerror(started)};

    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return {std::nullopt, path + ": " + std::strerror(errno)};
    }
    // A program ended by a signal gets the status a shell would show: signal 9 gives 128 + 9 =
    // 137.
    if (WIFSIGNALED(status)) return {kSignalStatusBase + WTERMSIG(status), {}};
    return {WEXITSTATUS(status), {}};
}

}  // namespace zelk
