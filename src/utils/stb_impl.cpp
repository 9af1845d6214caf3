// The one place the stb implementations are compiled, so that their assertions
// report through our own routine (the prebuilt libstb cannot be redirected),
// and the image decoder's allocator (utils/pictureMemory.h) and the image
// writer's compression beside them.
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include <zlib.h>

#include "global/assertions.h"
#include "utils/inputLimits.h"
#include "utils/pictureMemory.h"

namespace {

PictureMemoryFailure failure;

// Every block starts with its size and how it was made; the decoder gets the
// bytes after it.
struct Header {
    size_t bytes;
    size_t mapped; // the length of its own mapping, 0 for the heap's blocks
};
static_assert(sizeof(Header) == 16, "blocks stay 16-byte aligned");

// Blocks of some megabytes are mapped on their own and asked to be backed by
// huge pages: a 4096 x 4096 picture touches hundreds of megabytes of fresh
// memory while it is decoded, and at 4 KB a page the faults alone took over a
// second on this kind of machine.
const size_t mappedFrom = size_t(2) << 20;
const size_t hugePage = size_t(2) << 20;

size_t mappingFor(size_t bytes) {
    return (sizeof(Header) + bytes + hugePage - 1) / hugePage * hugePage;
}

Header* headerOf(void* block) {
    return static_cast<Header*>(block) - 1;
}

void* blockOf(Header* header) {
    return header + 1;
}

bool refused(size_t bytes) {
    if (bytes > failure.largestBlock)
        failure.largestBlock = bytes;
    if (bytes <= inputLimits::pictureDecodeBlockBytes)
        return false;
    failure.refusedBlock = bytes;
    return true;
}

Header* noted(Header* header) {
    if (header == nullptr)
        failure.outOfMemory = true;
    return header;
}

Header* mapped(size_t bytes) {
    size_t length = mappingFor(bytes);
    void* at = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED)
        return nullptr;
    madvise(at, length, MADV_HUGEPAGE); // advice only: without it, small pages
    return new (at) Header{bytes, length};
}

Header* fromHeap(size_t bytes) {
    void* at = std::malloc(sizeof(Header) + bytes);
    return (at == nullptr) ? nullptr : new (at) Header{bytes, 0};
}

Header* made(size_t bytes) {
    return noted((bytes >= mappedFrom) ? mapped(bytes) : fromHeap(bytes));
}

void release(Header* header) {
    if (header->mapped != 0)
        munmap(header, header->mapped);
    else
        std::free(header);
}

} // namespace

void* pictureAllocate(size_t bytes) {
    if (refused(bytes))
        return nullptr;
    Header* header = made(bytes);
    return (header == nullptr) ? nullptr : blockOf(header);
}

// A block that grows is moved only where it must be: a mapping grows in
// place or is moved by the kernel without copying its pages.
void* pictureReallocate(void* block, size_t bytes) {
    if (block == nullptr)
        return pictureAllocate(bytes);
    if (refused(bytes))
        return nullptr;
    Header* old = headerOf(block);
    if ((old->mapped != 0) && (bytes >= mappedFrom)) {
        size_t length = mappingFor(bytes);
        void* at = mremap(old, old->mapped, length, MREMAP_MAYMOVE);
        if (at == MAP_FAILED) {
            noted(nullptr);
            return nullptr;
        }
        madvise(at, length, MADV_HUGEPAGE);
        Header* header = static_cast<Header*>(at);
        header->bytes = bytes;
        header->mapped = length;
        return blockOf(header);
    }
    Header* header = made(bytes);
    if (header == nullptr)
        return nullptr;
    std::memcpy(blockOf(header), block, (old->bytes < bytes) ? old->bytes : bytes);
    release(old);
    return blockOf(header);
}

void pictureFree(void* block) {
    if (block != nullptr)
        release(headerOf(block));
}

void resetPictureMemoryFailure() {
    failure = PictureMemoryFailure();
}

PictureMemoryFailure pictureMemoryFailure() {
    return failure;
}

#define STBI_ASSERT(x) assertTrue(x)
#define STBIW_ASSERT(x) assertTrue(x)
#define STBTT_assert(x) assertTrue(x)
#define STBRP_ASSERT(x) assertTrue(x)

// The image decoder's blocks are bounded.
#define STBI_MALLOC(bytes) pictureAllocate(bytes)
#define STBI_REALLOC(block, bytes) pictureReallocate(block, bytes)
#define STBI_FREE(block) pictureFree(block)

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace {

// The PNG writer's compression (screenshots): zlib's fastest level. Its
// match search looks at a few earlier places at most, so no picture takes
// much longer than noise (about 140 ns a pixel on this kind of machine, the
// row filters included); the writer's own compressor took twice that, and
// zlib's usual level up to 2.5 times as long on pictures of few colours. The
// block is the writer's to free.
unsigned char* deflateForPNG(unsigned char* data, int length, int* outLength, int) {
    uLongf bytes = compressBound(static_cast<uLong>(length));
    unsigned char* out = static_cast<unsigned char*>(std::malloc(bytes));
    if ((out == nullptr) ||
        (compress2(out, &bytes, data, static_cast<uLong>(length), Z_BEST_SPEED) != Z_OK)) {
        std::free(out);
        return nullptr;
    }
    *outLength = static_cast<int>(bytes);
    return out;
}

} // namespace

#define STBIW_ZLIB_COMPRESS deflateForPNG
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
