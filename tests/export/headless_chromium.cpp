#include "headless_chromium.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "support/file_bytes.h"
#include "support/poll_until.h"

namespace zelk::testing {

namespace {

// A picture takes half a second. Now and then, on a busy machine, headless Chromium never
// ends; that run is stopped and the picture taken again with a fresh profile, and only a
// page that hangs every time counts as failed.
constexpr auto kLongestRun = std::chrono::seconds(20);
constexpr int kRunsBeforeGivingUp = 3;
constexpr int kNotRun = 127;  // the shell's status for a program that could not be started
constexpr auto kPollInterval = std::chrono::milliseconds(20);

std::string program() {
    const char* chosen = std::getenv("ZELK_CHROMIUM");
    return chosen != nullptr && *chosen != '\0' ? chosen : "chromium";
}

}  // namespace

std::string HeadlessChromium::screenshot(const std::filesystem::path& page, int scale,
                                         const std::filesystem::path& picture, WindowSize window) {
    std::string failed;
    for (int run = 1; run <= kRunsBeforeGivingUp; ++run) {
        bool hung = false;
        failed = runOnce(page, scale, picture, window, hung);
        if (!hung) break;
    }
    return failed;
}

std::string HeadlessChromium::runOnce(const std::filesystem::path& page, int scale,
                                      const std::filesystem::path& picture, WindowSize window,
                                      bool& hung) {
    const std::filesystem::path profile = scratch_ / ("profile-" + std::to_string(++runs_));
    const std::filesystem::path log = scratch_ / ("chromium-" + std::to_string(runs_) + ".log");
    std::filesystem::create_directories(profile);
    std::filesystem::remove(picture);

    // The flags keep a closed network from being asked anything; the sandbox cannot start as
    // root, so only then is it left out.
    std::vector<std::string> arguments = {
        program(),
        "--headless=new",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--force-color-profile=srgb",
        // The picture is taken once the page has settled and every stage of its drawing has
        // run; on a busy machine the load event alone can come before the last rows are drawn.
        "--run-all-compositor-stages-before-draw",
        "--virtual-time-budget=10000",
        "--disable-partial-raster",
        "--num-raster-threads=1",
        "--hide-scrollbars",
        "--window-size=" + std::to_string(window.width_px) + "," + std::to_string(window.height_px),
        "--force-device-scale-factor=" + std::to_string(scale),
        "--user-data-dir=" + profile.string(),
        "--screenshot=" + picture.string(),
    };
    if (::geteuid() == 0) arguments.push_back("--no-sandbox");
    arguments.push_back("file://" + std::filesystem::absolute(page).string());

    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0) return "cannot start " + program();
    if (child == 0) {
        ::setpgid(0, 0);  // its helper processes go with it when it is stopped
        const std::string log_name = log.string();
        if (std::FILE* out = std::freopen(log_name.c_str(), "w", stdout)) {
            ::dup2(::fileno(out), STDERR_FILENO);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(kNotRun);
    }
    ::setpgid(child, child);  // as the child does, whichever runs first
    int status = 0;
    const auto ended = [&] { return ::waitpid(child, &status, WNOHANG) != 0; };
    if (!pollUntil(ended, kLongestRun, kPollInterval)) {
        ::kill(-child, SIGKILL);
        ::waitpid(child, &status, 0);
        hung = true;
        return program() + " did not end, " + std::to_string(kRunsBeforeGivingUp) +
               " times: " + fileBytes(log);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNotRun) {
        return "cannot run " + program() +
               ": install Debian's chromium (scripts/install-deps.sh) or name one in ZELK_CHROMIUM";
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !std::filesystem::exists(picture)) {
        return program() + " made no picture of " + page.string() + ": " + fileBytes(log);
    }
    return {};
}

}  // namespace zelk::testing
