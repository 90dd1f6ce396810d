#pragma once

// Whether the Wayland compositor the viewer would connect to (WAYLAND_DISPLAY, or the default
// socket) is there and offers a seat, the keyboard and pointer of a person. SDL 2.26 crashes in
// its start-up on a compositor without one (a headless one, say); the viewer then takes no
// Wayland display at all, as for one that is not there.
namespace zelk::wayland_seat {

bool compositorOffersSeat();

}  // namespace zelk::wayland_seat
