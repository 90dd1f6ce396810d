#include "platform/posix/stack_reserve.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace zelk {

namespace {

constexpr std::size_t kReservedBytes = 512 * 1024;
constexpr std::size_t kRoomAskedBytes = 2 * kReservedBytes;

// Apart, so that the frame that reaches down is made only once the room is known to be there.
// The kernel widens the stack's mapping to the lowest page touched, and that mapping is what the
// address space counts; the pages between become memory only when a screen first uses them, so
// one touch holds the room without making the run larger.
[[gnu::noinline]] void touch(volatile std::uint8_t* byte) {
    *byte = 0;
}

[[gnu::noinline]] void growStack() {
    volatile std::uint8_t reserved[kReservedBytes];
    touch(&reserved[0]);
}

}  // namespace

bool reserveStack() {
    // Asked of the address space first, with room to spare for what the stack holds already
    // and the frames on the way: a stack that cannot grow ends the process at once.
    void* room = ::mmap(nullptr, kRoomAskedBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED) return false;
    ::munmap(room, kRoomAskedBytes);
    growStack();
    return true;
}

}  // namespace zelk
