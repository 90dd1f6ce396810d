#pragma once

namespace zelk {

// Maps the stack that a run of the viewer needs, at the start, while the address space still
// has room for it. The run keeps its screen (some 330 KiB with the rest, measured in the window
// and the terminal) on the stack; grown only when a screen is first drawn, after memory ran out
// (an address space limit reached while an archive opened), the stack could not grow and the
// process would end by SIGSEGV instead of the error stop. False when the address space has no
// room for it even now: memory has run out before the run began.
bool reserveStack();

}  // namespace zelk
