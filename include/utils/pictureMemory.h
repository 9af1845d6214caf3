#ifndef QUILLMOOR_UTILS_PICTUREMEMORY_H
#define QUILLMOOR_UTILS_PICTUREMEMORY_H

#include <cstddef>
#include <cstdint>

// The image library's allocations (src/utils/stb_impl.cpp). No block may be
// larger than inputLimits::pictureDecodeBlockBytes: a stream that decodes to
// far more than its picture (a few megabytes of zlib data can claim
// gigabytes) is refused at the first block past it, and the library fails.
void* pictureAllocate(size_t bytes);
void* pictureReallocate(void* block, size_t bytes);
void pictureFree(void* block);

// What the allocations since the last reset met: the size of the last block
// refused for its size (0: none), whether the system had no memory for one,
// and the largest block asked for (what decoding the picture cost, refused or
// not).
struct PictureMemoryFailure {
    uint64_t refusedBlock = 0;
    bool outOfMemory = false;
    uint64_t largestBlock = 0;
};
void resetPictureMemoryFailure();
PictureMemoryFailure pictureMemoryFailure();

#endif
