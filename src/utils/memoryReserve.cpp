#include "utils/memoryReserve.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

// The reserve is address space only: its pages are never touched, so it
// costs no resident memory, and unmapping it gives back the room an address
// space limit (or strict overcommit, which charges a writable private
// mapping when it is made) counts against the process.
std::atomic<void*> reserve{nullptr};
std::atomic<std::size_t> reserveSize{0};
std::atomic<bool> reserveUsed{false};

// Taken around every look at the reserve in the handler, on any thread, so
// that a thread refusing while another releases waits for the release to be
// done before it decides. A plain mutex: it allocates nothing.
std::mutex reserveLock;
// How many times the reserve was released; each thread notes the count it
// last acted on, so it tries again once after a release it has not seen.
unsigned long releases = 0;
thread_local unsigned long releasesSeen = 0;

// Whether a refusal may throw on this thread: the innermost scope decides.
thread_local bool mayUnwind = false;

void* takePages(std::size_t bytes) {
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return (pages == MAP_FAILED) ? nullptr : pages;
}

// Written without allocating, past every lock of the log, which the
// refused allocation may be holding.
[[noreturn]] void endForWantOfMemory() {
    static const char line[] =
        "Out of memory where nothing may stop for it, and no reserve is left: Quillmoor ends!\n";
    ssize_t written = write(STDOUT_FILENO, line, sizeof(line) - 1);
    (void)written;
    _exit(outOfMemoryExitStatus);
}

// True when the refused allocation is worth trying again: this thread
// released the reserve now, or another did since this thread last looked.
bool releaseForRetry() {
    std::lock_guard<std::mutex> hold(reserveLock);
    void* pages = reserve.exchange(nullptr);
    if (pages != nullptr) {
        munmap(pages, reserveSize.load());
        releases++;
        releasesSeen = releases;
        return true;
    }
    if (releasesSeen != releases) {
        releasesSeen = releases;
        return true;
    }
    return false;
}

// How a refused request came: by operator new (its new-handler, which is
// not told the size) or by the program's malloc and its kin.
enum class Request { operatorNew, cAllocation };

// The one rule for a refused request of either kind, `room` the most it may
// take (0 when unknown). In a catch of ours it fails at once: operator new
// throws, a C allocation gets null. Elsewhere the reserve is released for it
// (or was, by another thread since this one last looked) and it is tried
// again (true), unless it is a C allocation the reserve could never serve.
// Past the reserve a refusal is final: a C allocation gets null, operator
// new, which has no null, ends the program.
bool tryAgainAfterRefusal(Request request, std::size_t room) {
    if (mayUnwind) {
        if (request == Request::operatorNew)
            throw std::bad_alloc();
        return false;
    }
    if ((request == Request::cAllocation) && ((room == 0) || (room > reserveSize.load())))
        return false;
    if (releaseForRetry())
        return true;
    if (request == Request::cAllocation)
        return false;
    endForWantOfMemory();
}

// operator new tries again once the handler returns: it then succeeds, or
// comes back here to the program's end, so a release counts as used at once.
void onRefusal() {
    if (tryAgainAfterRefusal(Request::operatorNew, 0))
        reserveUsed = true;
}

} // namespace

void installMemoryHandler(std::size_t bytes) {
    removeMemoryReserve();
    reserveSize = bytes;
    std::set_new_handler(onRefusal);
}

bool installMemoryReserve(std::size_t bytes) {
    installMemoryHandler(bytes);
    return retakeMemoryReserve();
}

bool memoryReserveHeld() {
    return reserve.load() != nullptr;
}

bool memoryReserveWasUsed() {
    return reserveUsed.exchange(false);
}

bool retakeMemoryReserve() {
    if (memoryReserveHeld())
        return true;
    void* pages = takePages(reserveSize.load());
    if (pages == nullptr)
        return false;
    std::lock_guard<std::mutex> hold(reserveLock);
    void* before = reserve.exchange(pages);
    if (before != nullptr)
        munmap(before, reserveSize.load());
    return true;
}

void removeMemoryReserve() {
    std::set_new_handler(nullptr);
    std::lock_guard<std::mutex> hold(reserveLock);
    void* pages = reserve.exchange(nullptr);
    if (pages != nullptr)
        munmap(pages, reserveSize.load());
    reserveUsed = false;
}

bool refusalMayThrow() {
    return mayUnwind;
}

void* servedAfterRefusal(std::size_t room, void* (*retry)(const void*), const void* request) {
    void* memory = nullptr;
    while ((memory == nullptr) && tryAgainAfterRefusal(Request::cAllocation, room))
        memory = retry(request);
    if (memory != nullptr)
        reserveUsed = true;
    return memory;
}

void roomForDriver(std::size_t bytes) {
    if (!mayUnwind || (bytes == 0))
        return;
    // Asked of the allocator the driver asks, which finds it where the
    // driver would (free room in its heap too); never touched, so it costs
    // no resident memory. Seen by the compiler as used, so never removed.
    void* room = std::malloc(bytes);
    asm volatile("" : : "r"(room) : "memory");
    if (room == nullptr)
        throw std::bad_alloc();
    std::free(room);
}

UnwindScope::UnwindScope(bool mayUnwindHere) : before(mayUnwind) {
    mayUnwind = mayUnwindHere;
}

UnwindScope::~UnwindScope() {
    mayUnwind = before;
}
