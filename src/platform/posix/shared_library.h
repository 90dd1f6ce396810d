#pragma once

namespace zelk {

// A library of the system loaded when a feature first needs it, rather than linked into every
// run: the handle, or nullptr when this host has no such library. Throws std::bad_alloc when the
// library is there but memory ran out while it was loaded, which is no missing feature.
void* loadSharedLibrary(const char* name);

// Whether the loader's message for a failed load says that memory ran out (an address space
// too small to map the library, or no heap left for the loader's own records).
bool loadFailedForMemory(const char* loader_message);

}  // namespace zelk
