#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_folder.h"

namespace zelk::testing {

// A print service of the test's own (scripts/private-cupsd.sh) in a fresh temporary folder:
// one raw queue P, the default destination, whose backend keeps every job's bytes. Stopped and
// removed again when the object goes.
class PrivateCupsd {
  public:
    enum class State { Running, CannotRun, Failed };

    static constexpr std::chrono::milliseconds kDefaultDeadline{10'000};

    explicit PrivateCupsd(const std::filesystem::path& source_dir);
    ~PrivateCupsd();
    PrivateCupsd(const PrivateCupsd&) = delete;
    PrivateCupsd& operator=(const PrivateCupsd&) = delete;

    // CannotRun: this machine lacks what it needs (no cupsd, not root); skip, don't fail.
    State state() const { return state_; }
    // What the script said when it did not start.
    const std::string& problem() const { return problem_; }
    const std::filesystem::path& folder() const { return folder_; }
    // The value of CUPS_SERVER for clients of this service.
    std::string server() const { return (folder_ / "cups.sock").string(); }

    // Points this process's print clients here: CUPS_SERVER, and the host's PRINTER, LPDEST,
    // client.conf and lpoptions out of the way. The previous environment comes back at the end.
    void pointClientsHere();

    // "media-empty" makes the backend report the paper out and fail; "" lets it print again.
    void setBackendFault(std::string_view fault) const;

    // Stops the service where it stands (SIGSTOP) and lets it go on again: a hung service.
    void freeze() const;
    void thaw() const;

    // Runs a shell command as a client of this service and returns what it wrote to stdout.
    std::string command(const std::string& shell_command) const;

    // The bytes of the jobs that reached the backend, in job order, once there are at least
    // `count` of them or the deadline has passed.
    std::vector<std::string> waitForJobs(
        std::size_t count, std::chrono::milliseconds deadline = kDefaultDeadline) const;
    // True once queue P is stopped (disabled), false at the deadline.
    bool waitUntilStopped(std::chrono::milliseconds deadline = kDefaultDeadline) const;

  private:
    struct SavedVariable {
        std::string name;
        bool was_set = false;
        std::string value;
    };

    void setVariable(const std::string& name, const char* value);

    TempFolder temp_{"cupsd"};
    std::filesystem::path script_;
    std::filesystem::path folder_;
    State state_ = State::Failed;
    std::string problem_;
    std::vector<SavedVariable> saved_environment_;
};

}  // namespace zelk::testing
