// The C library's allocator as the program's libraries call it (the GL
// driver and its compiler, the GUI library, the sound library): none of them
// checks for a null answer everywhere, and none can be unwound. A request the
// C library refuses outside our catches is tried again once the memory
// reserve is released for it (utils/memoryReserve.h). Linked into the
// program alone; not where the sanitizers keep their own allocator.

#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include "utils/memoryReserve.h"

#include "utils/sanitizedAllocations.h"

#ifndef QUILLMOOR_SANITIZED_ALLOCATIONS

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

template <typename Allocate> void* servedOrNull(std::size_t bytes, Allocate allocate) {
    void* memory = allocate();
    if (memory != nullptr)
        return memory;
    while ((memory == nullptr) && retryCAllocation(bytes))
        memory = allocate();
    if (memory != nullptr)
        cAllocationServed();
    return memory;
}

bool validAlignment(std::size_t alignment) {
    return (alignment >= sizeof(void*)) && ((alignment & (alignment - 1)) == 0);
}

} // namespace

extern "C" {

void* malloc(std::size_t size) noexcept {
    return servedOrNull(size, [size] { return __libc_malloc(size); });
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes))
        return __libc_calloc(count, size);
    return servedOrNull(bytes, [count, size] { return __libc_calloc(count, size); });
}

void* realloc(void* memory, std::size_t size) noexcept {
    return servedOrNull(size, [memory, size] { return __libc_realloc(memory, size); });
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
    return servedOrNull(size, [alignment, size] { return __libc_memalign(alignment, size); });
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
}

#endif
