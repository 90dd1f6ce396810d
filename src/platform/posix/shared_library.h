#pragma once

namespace zelk {

// A library of the system loaded when a feature first needs it, rather than linked into every
// run: the handle, or nullptr when this host has no such library. Throws std::bad_alloc when the
// library is there but memory ran out while it was loaded, which is no missing feature.
void* loadSharedLibrary(const char* name);

// The address of a loaded library's symbol, or nullptr when it has none.
void* findSymbol(void* library, const char* name);

// Sets a function pointer to the library's symbol of that name: false when it has none.
template <typename Function>
bool resolveSymbol(void* library, const char* name, Function*& function) {
    function = reinterpret_cast<Function*>(findSymbol(library, name));
    return function != nullptr;
}

// Whether the loader's message for a failed load says that memory ran out (an address space
// too small to map the library, or no heap left for the loader's own records).
bool loadFailedForMemory(const char* loader_message);

}  // namespace zelk
