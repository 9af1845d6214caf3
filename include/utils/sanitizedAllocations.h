#ifndef QUILLMOOR_UTILS_SANITIZEDALLOCATIONS_H
#define QUILLMOOR_UTILS_SANITIZEDALLOCATIONS_H

// Defined where AddressSanitizer keeps its own books of every allocation: the
// program's replacements of the allocation entry points stand aside there.
#if defined(__SANITIZE_ADDRESS__)
#define QUILLMOOR_SANITIZED_ALLOCATIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLMOOR_SANITIZED_ALLOCATIONS 1
#endif
#endif

#endif
