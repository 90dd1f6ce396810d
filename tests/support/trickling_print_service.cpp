/*
 * Serves all clients from one thread, which waits in poll() for a stop byte, a new connection,
 * client data or the time of the next byte. The constructor starts that thread as its last step;
 * when an earlier step fails, listener_ stays -1 and no thread exists. The destructor wakes the
 * thread through the pipe and joins it before it closes the descriptors they share. The list of
 * clients belongs to the thread alone, and the connection count is atomic because tests read it
 * meanwhile.
 */
#include "support/trickling_print_service.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zelk::testing {

namespace {

// An answer that starts like one and never ends: the status line, then one header line that
// goes on and on.
constexpr std::string_view kReplyStart = "HTTP/1.1 200 OK\r\nX-Padding: ";
constexpr char kPadding = 'x';
constexpr int kBacklog = 16;

}  // namespace

TricklingPrintService::TricklingPrintService(std::chrono::milliseconds pace) : pace_(pace) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelk-trickle-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    socket_path_ = folder_ / "cups.sock";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path as long as the field would leave no room for the closing zero byte.
    if (socket_path_.string().size() >= sizeof address.sun_path) return;
    std::strncpy(address.sun_path, socket_path_.c_str(), sizeof address.sun_path - 1);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return;
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, kBacklog) != 0 || ::pipe(stop_pipe_) != 0) {
        ::close(listener);
        return;
    }
    // Set once bind, listen and pipe have all succeeded, and before the thread starts, which reads
    // it.
    listener_ = listener;
    thread_ = std::thread([this] { serve(); });
}

TricklingPrintService::~TricklingPrintService() {
    // Not joinable when the constructor gave up early; the pipe may then not exist either.
    if (thread_.joinable()) {
        const char stop = 0;
        (void)!::write(stop_pipe_[1], &stop, 1);
        thread_.join();
    }
    for (const int fd : {listener_, stop_pipe_[0], stop_pipe_[1]}) {
        if (fd >= 0) ::close(fd);
    }
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

void TricklingPrintService::serve() {
    struct Client {
        int fd;
        std::size_t sent;
    };
    std::vector<Client> clients;
    auto next_byte = std::chrono::steady_clock::now() + pace_;
    for (;;) {
        // The order matters below: stop pipe at 0, listener at 1, client i at i + 2.
        std::vector<pollfd> watched = {{stop_pipe_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const Client& client : clients) watched.push_back({client.fd, POLLIN, 0});
        // May come out negative when the loop runs late. The call below raises that to 0, since
        // poll() takes a negative timeout as waiting without end.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
            next_byte - std::chrono::steady_clock::now());
        ::poll(watched.data(), watched.size(), static_cast<int>(std::max<long>(0, wait.count())));
        if (watched[0].revents != 0) break;
        // Whatever a client sends is read and dropped; a client that went away is let go.
        for (std::size_t i = 0; i < clients.size(); ++i) {
            if (watched[i + 2].revents == 0) continue;
            std::array<char, 4096> discard{};
            const ssize_t got = ::read(clients[i].fd, discard.data(), discard.size());
            // The sockets do not block, so EAGAIN means there is nothing to read yet, while 0
            // means the client has closed its end.
            if (got == 0 || (got < 0 && errno != EAGAIN)) {
                ::close(clients[i].fd);
                // Marked here and erased after the loop, so that i + 2 keeps pointing at the right
                // entry of watched.
                clients[i].fd = -1;
            }
        }
        if ((watched[1].revents & POLLIN) != 0) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0) {
                // Added after the loop over clients, because the new one has no entry in watched
                // until the next round.
                clients.push_back({fd, 0});
                ++connections_;
            }
        }
        std::erase_if(clients, [](const Client& client) { return client.fd < 0; });
        if (std::chrono::steady_clock::now() < next_byte) continue;
        // Counted from the planned time, not from now, so a late round does not slow the pace;
        // missed bytes follow in the next rounds.
        next_byte += pace_;
        for (Client& client : clients) {
            const char byte =
                client.sent < kReplyStart.size() ? kReplyStart[client.sent] : kPadding;
            // Without MSG_NOSIGNAL a client that has gone would raise SIGPIPE and could end the
            // test process. A byte that was not taken is tried again at the next turn.
            if (::send(client.fd, &byte, 1, MSG_NOSIGNAL) == 1) ++client.sent;
        }
    }
    for (const Client& client : clients) ::close(client.fd);
}

}  // namespace zelk::testing
