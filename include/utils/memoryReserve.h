#ifndef QUILLMOOR_UTILS_MEMORYRESERVE_H
#define QUILLMOOR_UTILS_MEMORYRESERVE_H

#include <cstddef>

// Out of memory without unwinding code that cannot take it. The new-handler
// hands out a reserve at the first refusal, so that allocation succeeds
// wherever it was made (ours, the GUI library's, the GL driver's); the main
// loop notices between frames and takes the reserve again. With no reserve
// left, a refusal throws std::bad_alloc only where the innermost scope is a
// catch of ours (OwnCatchScope); anywhere else (inside the GUI library or the
// driver, NoUnwindScope, or outside every scope) the program ends at once
// with one line and `outOfMemoryExitStatus`.

const std::size_t memoryReserveBytes = 32UL * 1024 * 1024;
const int outOfMemoryExitStatus = 3;

// Takes the reserve (its pages touched, so it is real memory) and installs
// the new-handler; false when the reserve could not be taken (the handler is
// installed all the same, and retakeMemoryReserve tries again).
bool installMemoryReserve(std::size_t bytes = memoryReserveBytes);

bool memoryReserveHeld();

// True once after each time the handler gave the reserve out.
bool memoryReserveWasUsed();

// Takes the reserve again when it is not held; false when it finds no memory.
bool retakeMemoryReserve();

// Lets the reserve go and removes the handler (for tests).
void removeMemoryReserve();

// Whether a refusal on this thread, with no reserve left, would throw here.
bool refusalMayThrow();

// Whether a refusal may throw on this thread while it lives, and as it was
// before once it ends: the innermost scope decides.
class UnwindScope {
public:
    UnwindScope(const UnwindScope&) = delete;
    UnwindScope& operator=(const UnwindScope&) = delete;

protected:
    explicit UnwindScope(bool mayUnwind);
    ~UnwindScope();

private:
    bool before;
};

// Code of ours that catches std::bad_alloc runs here: a refusal with no
// reserve left throws. One at each catch, on its own thread.
class OwnCatchScope : public UnwindScope {
public:
    OwnCatchScope() : UnwindScope(true) {}
};

// A library that must not be unwound runs here (a GL call that can allocate,
// the GUI library), also inside a catch of ours: a refusal with no reserve
// left ends the program.
class NoUnwindScope : public UnwindScope {
public:
    NoUnwindScope() : UnwindScope(false) {}
};

#endif
