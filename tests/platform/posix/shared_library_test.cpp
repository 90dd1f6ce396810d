#include "platform/posix/shared_library.h"

#include <gtest/gtest.h>

#include <utility>

namespace zelk {
namespace {

TEST(SharedLibrary, ALibraryThisHostLacksIsNoneAndOneItHasLoads) {
    EXPECT_EQ(loadSharedLibrary("libzelk-none-such.so.1"), nullptr);
    EXPECT_NE(loadSharedLibrary("libz.so.1"), nullptr);
}

TEST(SharedLibrary, OnlyTheLoadersMessagesForWantOfMemoryCountAsAShortage) {
    // Messages of the system's loader for a limited address space and failed allocations, and
    // for failures that are no shortage of memory.
    const std::pair<const char*, bool> cases[] = {
        {"libgnutls.so.30: failed to map segment from shared object", true},
        {"libcups.so.2: cannot map zero-fill pages: Cannot allocate memory", true},
        {"libcups.so.2: cannot allocate memory in static TLS block", false},
        {"out of memory", true},
        {"libcups.so.2: cannot open shared object file: No such file or directory", false},
        {"libcups.so.2: undefined symbol: httpGetFd", false},
        {nullptr, false},
    };
    for (const auto& [message, for_memory] : cases) {
        SCOPED_TRACE(message ? message : "no message");
        EXPECT_EQ(loadFailedForMemory(message), for_memory);
    }
}

}  // namespace
}  // namespace zelk
