#ifndef QUILLMOOR_UTILS_SANITIZEDALLOCATIONS_H
#define QUILLMOOR_UTILS_SANITIZEDALLOCATIONS_H

// Defined where a sanitizer keeps its own books of every allocation (the
// address, thread, memory and leak sanitizers): the program's replacements
// of the allocation entry points stand aside there, since a runtime linked
// into the program itself cannot be reached past them. GCC's leak sanitizer
// says nothing of itself; its runtime is a shared library, which they pass
// the requests on to as to any other allocator.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUILLMOOR_SANITIZED_ALLOCATIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer) || __has_feature(leak_sanitizer) ||                            \
    __has_feature(hwaddress_sanitizer)
#define QUILLMOOR_SANITIZED_ALLOCATIONS 1
#endif
#endif

#endif
