#ifndef QUILLMOOR_UTILS_MEMORYRESERVE_H
#define QUILLMOOR_UTILS_MEMORYRESERVE_H

#include <cstddef>

// Out of memory without unwinding code that cannot take it. Where the
// innermost scope on the thread is a catch of ours (OwnCatchScope), a refusal
// fails at once: operator new throws std::bad_alloc, a C allocation gets
// null, and that operation fails alone and lets go what it took. Anywhere
// else (inside the GUI library or the driver, NoUnwindScope, or outside
// every scope) a reserve is released for the refusal and the allocation
// tried again, so it succeeds, on any thread (a thread that finds it
// released by another tries once again); the main loop notices between
// frames and takes the reserve again. Past the reserve a refusal there is
// final: a C allocation gets null (the libraries' own answer to it, as
// without the reserve), and operator new, which has no null, ends the
// program at once with one line and `outOfMemoryExitStatus`. A C allocation
// the reserve could never serve (larger than it, its alignment weighed)
// gets null and leaves it. One rule decides for both kinds: operator new's
// refusals reach it through the new-handler, the libraries' C allocations
// through the program's malloc and its kin (utils/cAllocations.cpp). The
// reserve is address space, not resident memory. A request allowed to fail
// (`new (std::nothrow)`) never reaches it in the program
// (utils/nothrowNew.cpp): it gets null.

// What the rest of a frame takes of the GUI library and the driver once a
// refusal is served (the console drawn large over a log of long lines among
// them), and no more: while it is held, the libraries' C allocations have that
// much less room until it serves them.
const std::size_t memoryReserveBytes = 8UL * 1024 * 1024;
const int outOfMemoryExitStatus = 3;

// Installs the new-handler with no reserve held yet (retakeMemoryReserve
// takes it): the program takes it once the sound library and the driver have
// had the room they need to set up.
void installMemoryHandler(std::size_t bytes = memoryReserveBytes);

// Installs the handler and takes the reserve; false when the reserve could
// not be taken (the handler is installed all the same).
bool installMemoryReserve(std::size_t bytes = memoryReserveBytes);

bool memoryReserveHeld();

// True once after each time the reserve served an allocation.
bool memoryReserveWasUsed();

// Takes the reserve again when it is not held; false when it finds no memory.
bool retakeMemoryReserve();

// Lets the reserve go and removes the handler (for tests).
void removeMemoryReserve();

// Whether a refusal on this thread would throw here.
bool refusalMayThrow();

// A C allocation the allocator refused (`request` for `retry`, which asks
// again; `room`, the most it may take: its size, with its alignment for an
// aligned one): the reserve's answer, by the same rule as operator new's
// refusals. Null where it fails; the reserve counts as used only when its
// release let the request succeed.
void* servedAfterRefusal(std::size_t room, void* (*retry)(const void*), const void* request);

// Before the GL driver takes `bytes` of its own in one block from the
// process's allocator, which it does not check (its copy of the buffer or
// picture it is handed, with every level of a mipmapped one): where a
// refusal would throw here, that much is asked of the allocator and given
// back at once, and std::bad_alloc thrown when it is refused, so a load that
// leaves the driver no room fails alone before the driver is called.
// Elsewhere it does nothing.
void roomForDriver(std::size_t bytes);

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

// Code of ours that catches std::bad_alloc runs here: a refusal throws, and
// the reserve is left for what cannot unwind. One at each catch, on its own
// thread.
class OwnCatchScope : public UnwindScope {
public:
    OwnCatchScope() : UnwindScope(true) {}
};

// A library that must not be unwound runs here (a GL call that can allocate,
// the GUI library), also inside a catch of ours: the reserve serves a
// refusal, and with none left the program ends.
class NoUnwindScope : public UnwindScope {
public:
    NoUnwindScope() : UnwindScope(false) {}
};

#endif
