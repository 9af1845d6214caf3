#include "utils/memoryReserve.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <new>

namespace {

std::atomic<void*> reserve{nullptr};
std::atomic<std::size_t> reserveSize{0};
std::atomic<bool> reserveUsed{false};

// Whether a refusal may throw on this thread: the innermost scope decides.
thread_local bool mayUnwind = false;

void* takePages(std::size_t bytes) {
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        return nullptr;
    // Touched, so the reserve is memory the system really gave.
    std::memset(pages, 1, bytes);
    return pages;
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

void onRefusal() {
    void* pages = reserve.exchange(nullptr);
    if (pages != nullptr) {
        munmap(pages, reserveSize.load());
        reserveUsed = true;
        return;
    }
    if (mayUnwind)
        throw std::bad_alloc();
    endForWantOfMemory();
}

} // namespace

bool installMemoryReserve(std::size_t bytes) {
    removeMemoryReserve();
    reserveSize = bytes;
    std::set_new_handler(onRefusal);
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
    reserve = pages;
    return true;
}

void removeMemoryReserve() {
    std::set_new_handler(nullptr);
    void* pages = reserve.exchange(nullptr);
    if (pages != nullptr)
        munmap(pages, reserveSize.load());
    reserveUsed = false;
}

bool refusalMayThrow() {
    return mayUnwind;
}

UnwindScope::UnwindScope(bool mayUnwindHere) : before(mayUnwind) {
    mayUnwind = mayUnwindHere;
}

UnwindScope::~UnwindScope() {
    mayUnwind = before;
}
