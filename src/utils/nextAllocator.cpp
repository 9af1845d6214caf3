#include "utils/nextAllocator.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

extern "C" {
void* __libc_malloc(std::size_t size) noexcept;
void __libc_free(void* memory) noexcept;
void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
void* __libc_realloc(void* memory, std::size_t size) noexcept;
void* __libc_memalign(std::size_t alignment, std::size_t size) noexcept;
}

namespace nextAllocator {

namespace {

// Arena blocks: a header of the block's size, then the block, every one
// aligned as malloc's are.
const std::size_t arenaAlignment = alignof(std::max_align_t);
std::atomic<std::size_t> arenaUsed{0};

void* arenaBlock(std::size_t size, std::size_t alignment) {
    if (alignment < arenaAlignment)
        alignment = arenaAlignment;
    if ((size > arenaBytes) || (alignment > arenaBytes / 4))
        return nullptr;
    std::size_t used = arenaUsed.load();
    std::size_t start = 0;
    do {
        start = (used + arenaAlignment + alignment - 1) & ~(alignment - 1);
        if (start + size > arenaBytes)
            return nullptr;
    } while (!arenaUsed.compare_exchange_weak(used, start + size));
    std::memcpy(arena + start - sizeof(std::size_t), &size, sizeof(size));
    return arena + start;
}

// The version the program's own references to the allocation functions
// carry. The C library's checking allocator defines them under it alone (no
// default version, which dlsym passes over); a looked-up version passes over
// unversioned definitions in a library that has versions (a sanitizer's).
#if defined(__x86_64__)
const char* const allocationVersion = "GLIBC_2.2.5";
#else
const char* const allocationVersion = nullptr;
#endif

link_map* objectOf(void* symbol) {
    Dl_info info;
    link_map* object = nullptr;
    if (dladdr1(symbol, &info, reinterpret_cast<void**>(&object), RTLD_DL_LINKMAP) == 0)
        return nullptr;
    return object;
}

// Whichever of two definitions the dynamic linker meets first.
void* firstInLookupOrder(void* one, void* other) {
    if ((one == nullptr) || (other == nullptr) || (one == other))
        return (one != nullptr) ? one : other;
    link_map* later = objectOf(other);
    for (link_map* object = objectOf(one); object != nullptr; object = object->l_next) {
        if (object == later)
            return one;
    }
    return other;
}

// The next definition in lookup order, as the dynamic linker binds the
// program's references, else the C library's own (a process whose allocator
// cannot be looked up).
template <typename Function>
void found(std::atomic<Function>& slot, const char* name, Function otherwise) {
    void* versioned =
        (allocationVersion != nullptr) ? dlvsym(RTLD_NEXT, name, allocationVersion) : nullptr;
    void* symbol = firstInLookupOrder(versioned, dlsym(RTLD_NEXT, name));
    slot.store((symbol != nullptr) ? reinterpret_cast<Function>(symbol) : otherwise);
}

std::size_t sizeUnknown(void*) noexcept {
    return 0;
}

// Once, by the first call of any of them; a call the finding makes itself,
// or one another thread makes meanwhile, is served by the arena.
enum State { NotFound, Finding, Found };
std::atomic<int> state{NotFound};

bool find() {
    int before = NotFound;
    if (!state.compare_exchange_strong(before, Finding))
        return before == Found;
    found(next.allocate, "malloc", __libc_malloc);
    found(next.release, "free", __libc_free);
    found(next.allocateZeroed, "calloc", __libc_calloc);
    found(next.resize, "realloc", __libc_realloc);
    found(next.allocateAligned, "memalign", __libc_memalign);
    found(next.usableSize, "malloc_usable_size", sizeUnknown);
    state = Found;
    return true;
}

// Stand-ins until the allocator is found: each finds it, then calls it, or
// serves from the arena while the finding goes on.
void* firstAllocate(std::size_t size) noexcept {
    return find() ? allocate(size) : arenaBlock(size, 0);
}
void firstRelease(void* memory) noexcept {
    if (find())
        release(memory);
}
void* firstAllocateZeroed(std::size_t count, std::size_t size) noexcept {
    if (find())
        return allocateZeroed(count, size);
    std::size_t bytes = 0;
    // Never used before: the arena's bytes are zero.
    return __builtin_mul_overflow(count, size, &bytes) ? nullptr : arenaBlock(bytes, 0);
}
void* firstResize(void* memory, std::size_t size) noexcept {
    if (find())
        return resize(memory, size);
    return (memory == nullptr) ? arenaBlock(size, 0) : nullptr;
}
void* firstAllocateAligned(std::size_t alignment, std::size_t size) noexcept {
    return find() ? allocateAligned(alignment, size) : arenaBlock(size, alignment);
}
std::size_t firstUsableSize(void* memory) noexcept {
    return find() ? usableSize(memory) : 0;
}

} // namespace

Functions next = {{firstAllocate}, {firstRelease},         {firstAllocateZeroed},
                  {firstResize},   {firstAllocateAligned}, {firstUsableSize}};

alignas(std::max_align_t) unsigned char arena[arenaBytes];

std::size_t arenaBlockSize(const void* memory) noexcept {
    std::size_t size = 0;
    std::memcpy(&size, static_cast<const unsigned char*>(memory) - sizeof(size), sizeof(size));
    return size;
}

void* resizeArenaBlock(void* memory, std::size_t size) noexcept {
    void* moved = allocate(size);
    if (moved != nullptr) {
        std::size_t before = arenaBlockSize(memory);
        std::memcpy(moved, memory, (before < size) ? before : size);
    }
    return moved;
}

} // namespace nextAllocator
