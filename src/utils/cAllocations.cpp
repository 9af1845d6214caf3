// The program's malloc and its kin, as the libraries call them (the GL
// driver and its compiler, the GUI library, the sound library): none of them
// checks for a null answer everywhere, and none can be unwound. Each passes
// the request on to the allocator the process has (utils/nextAllocator.h),
// and a refusal to the memory reserve's rule (utils/memoryReserve.h), which
// may have it tried again. Linked into the program alone; not where a
// sanitizer keeps its own allocator.

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "utils/memoryReserve.h"
#include "utils/nextAllocator.h"
#include "utils/sanitizedAllocations.h"

#ifndef QUILLMOOR_SANITIZED_ALLOCATIONS

namespace {

template <typename Allocate> void* again(const void* allocate) {
    return (*static_cast<const Allocate*>(allocate))();
}

// The first answer, or once it is null the reserve's (utils/memoryReserve.h);
// `room`: the most the request may take.
template <typename Allocate>
void* served(void* memory, std::size_t room, const Allocate& allocate) {
    if (__builtin_expect(memory != nullptr, 1))
        return memory;
    return servedAfterRefusal(room, again<Allocate>, &allocate);
}

// An aligned block may need its alignment's worth more than its size.
std::size_t alignedRoom(std::size_t alignment, std::size_t size) {
    std::size_t room = 0;
    return __builtin_add_overflow(size, alignment, &room) ? SIZE_MAX : room;
}

// Apart, so the size is kept for a retry only once it is needed.
__attribute__((noinline)) void* mallocRefused(std::size_t size) noexcept {
    auto allocate = [size] { return nextAllocator::allocate(size); };
    return servedAfterRefusal(size, again<decltype(allocate)>, &allocate);
}

bool validAlignment(std::size_t alignment) {
    return (alignment >= sizeof(void*)) && ((alignment & (alignment - 1)) == 0);
}

} // namespace

extern "C" {

void* malloc(std::size_t size) noexcept {
    void* memory = nextAllocator::allocate(size);
    if (__builtin_expect(memory != nullptr, 1))
        return memory;
    return mallocRefused(size);
}

void free(void* memory) noexcept {
    nextAllocator::release(memory);
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes))
        return nextAllocator::allocateZeroed(count, size);
    auto allocate = [count, size] { return nextAllocator::allocateZeroed(count, size); };
    return served(allocate(), bytes, allocate);
}

void* realloc(void* memory, std::size_t size) noexcept {
    auto resize = [memory, size] { return nextAllocator::resize(memory, size); };
    return served(resize(), size, resize);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
    auto allocate = [alignment, size] { return nextAllocator::allocateAligned(alignment, size); };
    return served(allocate(), alignedRoom(alignment, size), allocate);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return memalign(alignment, size);
}

int posix_memalign(void** memory, std::size_t alignment, std::size_t size) noexcept {
    if (!validAlignment(alignment))
        return EINVAL;
    void* got = memalign(alignment, size);
    if (got == nullptr)
        return ENOMEM;
    *memory = got;
    return 0;
}

std::size_t malloc_usable_size(void* memory) noexcept {
    return nextAllocator::usableSize(memory);
}
}

#endif
