/*
 * Plays the owner of X selections and the source side of a drag. The public calls leave a request
 * in an optional field under the mutex and sleep on the condition variable until the worker thread
 * in run has dealt with it. That thread loops over three things: picking up new requests, checking
 * the drag's deadline and handling the X events that have arrived. The drag's progress is local to
 * the loop, while its outcome goes back through the shared drop record.
 */
#include "selection_source.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <array>
#include <chrono>
#include <cstdio>

namespace zelk::testing {

namespace {

using namespace std::chrono_literals;

constexpr long kXdndVersion = 5;
// XdndEnter carries the version in the top byte of its second value, so version 5 goes out as
// 0x05000000.
constexpr int kXdndVersionShift = 24;
constexpr int kPointShift = 16;
constexpr int kPropertyFormat8 = 8;
constexpr int kPropertyFormat32 = 32;
constexpr int kPollMs = 10;
constexpr auto kDropGivesUpAfter = 10s;

// A path as a file URI: every byte but the unreserved ones and the separator percent-encoded.
std::string fileUri(const std::string& path) {
    std::string uri = "file://";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || c == '/' || c == '-' || c == '.' ||
                           c == '_' || c == '~';
        if (plain) {
            uri += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            uri += escaped;
        }
    }
    return uri;
}

struct Atoms {
    explicit Atoms(Display* x)
        : primary(XA_PRIMARY),
          targets(XInternAtom(x, "TARGETS", False)),
          utf8_string(XInternAtom(x, "UTF8_STRING", False)),
          text(XInternAtom(x, "TEXT", False)),
          xdnd_aware(XInternAtom(x, "XdndAware", False)),
          xdnd_enter(XInternAtom(x, "XdndEnter", False)),
          xdnd_position(XInternAtom(x, "XdndPosition", False)),
          xdnd_status(XInternAtom(x, "XdndStatus", False)),
          xdnd_drop(XInternAtom(x, "XdndDrop", False)),
          xdnd_leave(XInternAtom(x, "XdndLeave", False)),
          xdnd_finished(XInternAtom(x, "XdndFinished", False)),
          xdnd_selection(XInternAtom(x, "XdndSelection", False)),
          xdnd_action_copy(XInternAtom(x, "XdndActionCopy", False)),
          uri_list(XInternAtom(x, "text/uri-list", False)) {}
    Atom primary, targets, utf8_string, text, xdnd_aware, xdnd_enter, xdnd_position, xdnd_status,
        xdnd_drop, xdnd_leave, xdnd_finished, xdnd_selection, xdnd_action_copy, uri_list;
};

// With no event mask the server delivers the message to the client that created the target window,
// whatever events that client has selected.
void sendXdnd(Display* x, Window target, Atom type, const std::array<long, 5>& data) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = kPropertyFormat32;
    for (std::size_t i = 0; i < data.size(); ++i) event.xclient.data.l[i] = data[i];
    XSendEvent(x, target, False, NoEventMask, &event);
    XFlush(x);
}

// The middle of the window, in the root window's coordinates, where the pointer lets go.
long dropPoint(Display* x, Window target) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(x, target, &attributes);
    int root_x = 0;
    int root_y = 0;
    Window child = 0;
    XTranslateCoordinates(x, target, DefaultRootWindow(x), attributes.width / 2,
                          attributes.height / 2, &root_x, &root_y, &child);
    // XdndPosition takes x in the upper sixteen bits and y in the lower: a middle at 300, 200
    // gives 300 * 65536 + 200 = 19661000.
    return static_cast<long>(root_x) << kPointShift | root_y;
}

// What a client asked of a selection we own: the text in the form asked for, or the forms we
// have.
void answer(Display* x, const Atoms& atoms, const XSelectionRequestEvent& request,
            const std::string& text, Atom form) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // Naming the requestor's property says the data is there; the last branch below puts None
    // instead, which tells a refusal. The property is written before the event is sent, because
    // the requestor reads it when the event arrives.
    reply.xselection.property = request.property;
    if (request.target == atoms.targets) {
        // Xlib takes format 32 data as an array of long, even where long has 64 bits. Atom is an
        // unsigned long, so the array can be handed over as it is.
        const Atom forms[] = {atoms.targets, form};
        XChangeProperty(x, request.requestor, request.property, XA_ATOM, kPropertyFormat32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(forms), 2);
    } else if (request.target == form ||
               (form == atoms.utf8_string &&
                (request.target == XA_STRING || request.target == atoms.text))) {
        // Selected text also answers requests for STRING and TEXT, with the same UTF-8 bytes; a
        // URI list answers only to its own type.
        XChangeProperty(x, request.requestor, request.property, form, kPropertyFormat8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
    } else {
        reply.xselection.property = None;
    }
    XSendEvent(x, request.requestor, False, NoEventMask, &reply);
    XFlush(x);
}

}  // namespace

SelectionSource::SelectionSource(const std::string& display) {
    thread_ = std::thread([this, display] { run(display); });
    // Holds the caller until the worker has tried to open the display. connected_ is written once,
    // together with started_, so connected() can read it without the lock from here on.
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return started_; });
}

SelectionSource::~SelectionSource() {
    // The loop looks at the flag once a pass, so the join waits for the current pass to end. It
    // must come before the members the thread uses are destroyed.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void SelectionSource::select(const std::string& utf8) {
    std::unique_lock<std::mutex> lock(mutex_);
    selection_to_take_ = utf8;
    // The worker empties the field under a lock it keeps until the server knows the new owner, so
    // finding it empty means the selection is in place.
    changed_.wait(lock, [this] { return !selection_to_take_; });
}

bool SelectionSource::drop(const std::string& window, const std::vector<std::string>& paths) {
    std::unique_lock<std::mutex> lock(mutex_);
    Drop drop;
    drop.target = std::stoul(window);
    for (const std::string& path : paths) drop.uri_list += fileUri(path) + "\r\n";
    drop_ = drop;
    // One second longer than the worker's own limit, so a stalled drag is ended by the worker,
    // which goes back to kNone, and not by this wait while the worker still has it under way.
    changed_.wait_for(lock, kDropGivesUpAfter + 1s,
                      [this] { return drop_ && drop_->finished.has_value(); });
    const bool finished = drop_ && drop_->finished.value_or(false);
    drop_.reset();
    return finished;
}

// One thread alone talks over the connection, so Xlib needs no locks of its own. The drop goes
// as the protocol has it: enter, position, the target's status, drop, the target's request for
// the data, and its finish.
void SelectionSource::run(const std::string& display) {
    Display* x = XOpenDisplay(display.c_str());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connected_ = x != nullptr;
        started_ = true;
    }
    changed_.notify_all();
    if (x == nullptr) return;
    const Atoms atoms(x);
    // Never mapped, so nothing shows. It owns the selections and is the address to which the
    // target sends its status and finish.
    const Window own = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    std::string selected;
    enum class Step { kNone, kWaitingForStatus, kWaitingForFinish } step = Step::kNone;
    std::chrono::steady_clock::time_point gives_up{};
    // Takes the mutex itself, so it must not be called with the lock held.
    const auto finish = [&](bool finished) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (drop_) drop_->finished = finished;
        }
        step = Step::kNone;
        changed_.notify_all();
    };
    while (!stop_) {
        Drop drop_now;
        bool new_drop = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (selection_to_take_) {
                selected = *selection_to_take_;
                selection_to_take_.reset();
                // Owned on the server before select returns: a click right after finds it.
                XSetSelectionOwner(x, atoms.primary, own, CurrentTime);
                XSync(x, False);
                changed_.notify_all();
            }
            // The record stays set for the whole drag, so the step keeps a running drag from
            // starting twice, and the finished value keeps an ended one from starting again before
            // drop clears it.
            if (drop_ && !drop_->finished && step == Step::kNone) {
                drop_now = *drop_;
                new_drop = true;
            }
        }
        if (new_drop) {
            // The target fetches the paths through this selection, so it is owned before the first
            // message goes out.
            XSetSelectionOwner(x, atoms.xdnd_selection, own, CurrentTime);
            sendXdnd(x, drop_now.target, atoms.xdnd_enter,
                     {static_cast<long>(own), kXdndVersion << kXdndVersionShift,
                      static_cast<long>(atoms.uri_list), 0, 0});
            sendXdnd(x, drop_now.target, atoms.xdnd_position,
                     {static_cast<long>(own), 0, dropPoint(x, drop_now.target), CurrentTime,
                      static_cast<long>(atoms.xdnd_action_copy)});
            step = Step::kWaitingForStatus;
            // One deadline covers both waits: a status that arrives does not extend it.
            gives_up = std::chrono::steady_clock::now() + kDropGivesUpAfter;
        }
        if (step != Step::kNone && std::chrono::steady_clock::now() > gives_up) finish(false);
        // Empties Xlib's queue before sleeping, since events already read from the socket would
        // not wake the poll.
        while (XPending(x) > 0) {
            XEvent event{};
            XNextEvent(x, &event);
            if (event.type == SelectionRequest) {
                const XSelectionRequestEvent& request = event.xselectionrequest;

                if (request.selection == atoms.xdnd_selection) {
                    std::string uris;
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        if (drop_) uris = drop_->uri_list;
                    }
                    answer(x, atoms, request, uris, atoms.uri_list);
                } else {
                    answer(x, atoms, request, selected, atoms.utf8_string);
                }
            } else if (event.type == ClientMessage && step == Step::kWaitingForStatus &&
                       event.xclient.message_type == atoms.xdnd_status) {
                // Held to the end of this branch, which is why a refusal is recorded here by hand:
                // finish would lock the same mutex again and hang.
                std::lock_guard<std::mutex> lock(mutex_);
                const Window target = drop_ ? drop_->target : 0;
                // The lowest bit of the second value in XdndStatus says whether the target would
                // accept the drop.
                const bool accepted = (event.xclient.data.l[1] & 1) != 0;
                sendXdnd(x, target, accepted ? atoms.xdnd_drop : atoms.xdnd_leave,
                         {static_cast<long>(own), 0, CurrentTime, 0, 0});
                if (accepted) {
                    step = Step::kWaitingForFinish;
                } else if (drop_) {
                    drop_->finished = false;
                    step = Step::kNone;
                    changed_.notify_all();
                }
            } else if (event.type == ClientMessage && step == Step::kWaitingForFinish &&
                       event.xclient.message_type == atoms.xdnd_finished) {
                finish(true);
            }
        }
        pollfd connection{ConnectionNumber(x), POLLIN, 0};
        // Sleeps until the server sends something, but at most 10 ms, because a new request or
        // stop_ does not wake it.
        poll(&connection, 1, kPollMs);
    }
    XDestroyWindow(x, own);
    XCloseDisplay(x);
}

}  // namespace zelk::testing
