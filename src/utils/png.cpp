#include "utils/png.h"

#include <new>

#include <stb_image_write.h>
#include "utils/memoryReserve.h"

namespace {

struct Encoded {
    std::string bytes;
    bool outOfMemory = false;
};

// Called from inside the encoder, which frees its own buffer only when this
// returns: no memory is noted here instead of thrown through it.
void appendBytes(void* context, void* data, int size) {
    Encoded& encoded = *static_cast<Encoded*>(context);
    OwnCatchScope ownCatch;
    try {
        encoded.bytes.append(static_cast<const char*>(data), static_cast<size_t>(size));
    } catch (std::bad_alloc&) {
        encoded.outOfMemory = true;
    }
}

} // namespace

std::string encodePNG(int width, int height, const unsigned char* rgb) {
    Encoded encoded;
    if ((stbi_write_png_to_func(appendBytes, &encoded, width, height, 3, rgb, width * 3) == 0) ||
        encoded.outOfMemory)
        return std::string();
    return std::move(encoded.bytes);
}
