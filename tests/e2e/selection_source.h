#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zelk::testing {

// Another client of the X server that offers what a file manager and a text editor offer: text
// selected (the PRIMARY selection), and files dragged onto a window and dropped there through
// the drag-and-drop protocol (XDND), their paths as a text/uri-list. A thread of its own owns
// the connection and answers the requests that come back, as such a client does.
class SelectionSource {
  public:
    explicit SelectionSource(const std::string& display);
    ~SelectionSource();
    SelectionSource(const SelectionSource&) = delete;
    SelectionSource& operator=(const SelectionSource&) = delete;

    bool connected() const { return connected_; }

    // Selects this UTF-8 text, as a person does by dragging over it in another program.
    void select(const std::string& utf8);
    // Drags the files (host paths, bytes as they stand) over the window and drops them; true
    // once the window has said it took the drop and has finished with it.
    bool drop(const std::string& window, const std::vector<std::string>& paths);

  private:
    struct Drop {
        unsigned long target = 0;
        std::string uri_list;
        std::optional<bool> finished;  // empty while it goes on
    };

    void run(const std::string& display);

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<bool> stop_{false};
    bool connected_ = false;
    bool started_ = false;
    std::optional<std::string> selection_to_take_;
    std::optional<Drop> drop_;
};

}  // namespace zelk::testing
