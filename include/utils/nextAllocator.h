#ifndef QUILLMOOR_UTILS_NEXTALLOCATOR_H
#define QUILLMOOR_UTILS_NEXTALLOCATOR_H

#include <atomic>
#include <cstddef>
#include <cstdint>

// The allocator the process has past the program's own entry points
// (utils/cAllocations.cpp): a preloaded one, the C library's checking one, a
// sanitizer's or valgrind's, else the C library's. Every block the entry
// points hand out comes from it and goes back to it. Its functions are found
// on the first call; what the finding itself asks for is served from a small
// static arena, whose blocks are known by their address and never reach it.
namespace nextAllocator {

// None of them throws: the entry points pass a call on as their last step.
struct Functions {
    std::atomic<void* (*)(std::size_t) noexcept> allocate;
    std::atomic<void (*)(void*) noexcept> release;
    std::atomic<void* (*)(std::size_t, std::size_t) noexcept> allocateZeroed;
    std::atomic<void* (*)(void*, std::size_t) noexcept> resize;
    std::atomic<void* (*)(std::size_t, std::size_t) noexcept> allocateAligned;
    std::atomic<std::size_t (*)(void*) noexcept> usableSize;
};
// Until they are found, each points to a function that finds them first.
extern Functions next;

const std::size_t arenaBytes = 16 * 1024;
extern unsigned char arena[arenaBytes];

inline bool fromArena(const void* memory) noexcept {
    return (reinterpret_cast<std::uintptr_t>(memory) - reinterpret_cast<std::uintptr_t>(arena)) <
           arenaBytes;
}
// An arena block moved into one of the allocator's (the arena never frees).
void* resizeArenaBlock(void* memory, std::size_t size) noexcept;
std::size_t arenaBlockSize(const void* memory) noexcept;

inline void* allocate(std::size_t size) noexcept {
    return next.allocate.load(std::memory_order_relaxed)(size);
}
inline void release(void* memory) noexcept {
    if (!fromArena(memory))
        next.release.load(std::memory_order_relaxed)(memory);
}
inline void* allocateZeroed(std::size_t count, std::size_t size) noexcept {
    return next.allocateZeroed.load(std::memory_order_relaxed)(count, size);
}
inline void* resize(void* memory, std::size_t size) noexcept {
    if (fromArena(memory))
        return resizeArenaBlock(memory, size);
    return next.resize.load(std::memory_order_relaxed)(memory, size);
}
inline void* allocateAligned(std::size_t alignment, std::size_t size) noexcept {
    return next.allocateAligned.load(std::memory_order_relaxed)(alignment, size);
}
inline std::size_t usableSize(void* memory) noexcept {
    if (fromArena(memory))
        return arenaBlockSize(memory);
    return next.usableSize.load(std::memory_order_relaxed)(memory);
}

} // namespace nextAllocator

#endif
