#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace zelk::testing {

// A print service that never finishes an answer: it listens on a Unix socket of its own (the
// value of CUPS_SERVER for its clients), reads whatever it is sent, and answers every
// connection with an endless reply, one byte at a time at a fixed pace. A client that only
// bounds each wait on the service is kept waiting for ever.
class TricklingPrintService {
  public:
    explicit TricklingPrintService(std::chrono::milliseconds pace);
    ~TricklingPrintService();
    TricklingPrintService(const TricklingPrintService&) = delete;
    TricklingPrintService& operator=(const TricklingPrintService&) = delete;

    bool listening() const { return listener_ >= 0; }
    std::string server() const { return socket_path_.string(); }
    // Connections taken so far.
    int connections() const { return connections_.load(); }

  private:
    void serve();

    std::chrono::milliseconds pace_;
    std::filesystem::path folder_;
    std::filesystem::path socket_path_;
    int listener_ = -1;
    int stop_pipe_[2] = {-1, -1};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

}  // namespace zelk::testing
