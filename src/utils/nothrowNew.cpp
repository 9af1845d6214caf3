// A request allowed to fail gets null when memory is short: it calls neither
// the new-handler, which would spend the memory reserve on it (or end the
// program with none left), nor the program's malloc, which the reserve serves
// too (cAllocations.cpp). Its caller manages without (the GL driver's
// compiler sorts with std::get_temporary_buffer, which halves its request
// until it gets memory). Linked into the program alone: a test that replaces
// operator new replaces these too. Not where the sanitizers keep their own
// books of every allocation.

#include <cstddef>
#include <new>

#include "utils/sanitizedAllocations.h"

#ifndef QUILLMOOR_SANITIZED_ALLOCATIONS

// Straight to the process's allocator, past the program's malloc.
#include "utils/nextAllocator.h"

namespace {

void* allocateOrNull(std::size_t size) noexcept {
    return nextAllocator::allocate((size == 0) ? 1 : size);
}

// As the standard aligned form: the size a whole number of alignments.
void* allocateAlignedOrNull(std::size_t size, std::align_val_t alignment) noexcept {
    std::size_t align = static_cast<std::size_t>(alignment);
    if (align < sizeof(void*))
        align = sizeof(void*);
    std::size_t rounded = (((size == 0) ? 1 : size) + align - 1) & ~(align - 1);
    if (rounded < size)
        return nullptr;
    return nextAllocator::allocateAligned(align, rounded);
}

} // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateAlignedOrNull(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateAlignedOrNull(size, alignment);
}

#endif
