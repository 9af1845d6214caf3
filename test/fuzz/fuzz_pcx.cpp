// PCX pictures: header check, size check and full decode; and the JPEG scan
// count every other picture passes first.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "utils/ReadableFile.h"
#include "utils/jpegScans.h"
#include "utils/pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = fuzzWrite("picture.pcx", data, size);
    if (path.empty())
        return 0;

    ReadableFile file;
    if (file.open(path) == 0)
        countJpegScans(file.stream());

    pcxCheck(path.c_str());
    unsigned int claimedWidth = 0, claimedHeight = 0;
    pcxSize(path.c_str(), &claimedWidth, &claimedHeight);

    unsigned char* image = nullptr;
    unsigned int width = 0, height = 0, bpp = 0;
    ColorMode mode;
    if (pcxLoad(path.c_str(), &image, &width, &height, &mode, &bpp) == 0) {
        // Touch the last byte: the buffer must hold width * height pixels.
        if ((image != nullptr) && (width > 0) && (height > 0)) {
            volatile unsigned char last = image[static_cast<size_t>(width) * height * 4 - 1];
            (void)last;
        }
    }
    delete[] image;
    return 0;
}
