#include "platform/posix/stack_reserve.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace zelk {

namespace {

constexpr std::size_t kReservedBytes = 512 * 1024;
constexpr std::size_t kRoomAskedBytes = 2 * kReservedBytes;
constexpr std::size_t kPageBytes = 4096;

// Apart, so that the bytes are not optimised away.
[[gnu::noinline]] void touchEveryPage(volatile std::uint8_t* bytes, std::size_t size) {
    for (std::size_t at = 0; at < size; at += kPageBytes) bytes[at] = 0;
}

// Apart, so that the frame that reaches down is made only once the room is known to be there.
[[gnu::noinline]] void growStack() {
    volatile std::uint8_t reserved[kReservedBytes];
    touchEveryPage(reserved, kReservedBytes);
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
