#include "utils/png.h"

#include <stb_image_write.h>

namespace {

void appendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<size_t>(size));
}

} // namespace

std::string encodePNG(int width, int height, const unsigned char* rgb) {
    std::string bytes;
    if (stbi_write_png_to_func(appendBytes, &bytes, width, height, 3, rgb, width * 3) == 0)
        return std::string();
    return bytes;
}
