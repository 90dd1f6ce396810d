#include "platform/window/wayland_seat.h"

#include <wayland-client.h>

#include <cstdint>
#include <cstring>

namespace zelk::wayland_seat {

namespace {

constexpr const char* kSeatInterface = "wl_seat";

void noteGlobal(void* data, wl_registry* /*registry*/, std::uint32_t /*name*/,
                const char* interface, std::uint32_t /*version*/) {
    if (std::strcmp(interface, kSeatInterface) == 0) *static_cast<bool*>(data) = true;
}

void forgetGlobal(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

constexpr wl_registry_listener kListener = {noteGlobal, forgetGlobal};

}  // namespace

// One round trip lists every global the compositor has when the client connects.
bool compositorOffersSeat() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) return false;
    bool seat = false;
    wl_registry* registry = wl_display_get_registry(display);
    if (registry != nullptr) {
        wl_registry_add_listener(registry, &kListener, &seat);
        wl_display_roundtrip(display);
        wl_registry_destroy(registry);
    }
    wl_display_disconnect(display);
    return seat;
}

}  // namespace zelk::wayland_seat
