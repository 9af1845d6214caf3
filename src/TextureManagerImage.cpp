/*
 * Loads image files into texture slots. loadImage decodes common formats with stb_image and hands
 * PCX files to loadPCX; both check the size against GL's largest texture, free their pixels after
 * loadBufferSlot, and return its id or a negative error code. initializeSplash fills SYSTEM slot 1
 * from the pak folder or the data folder's splash.tga.
 */
#include "TextureManager.h"

#include <algorithm>
#include <vector>

#include <epoxy/gl.h>
#include <stb_image.h>

#include "Log.h"
#include "RunTime.h"
#include "utils/Folder.h"
#include "utils/pcx.h"
#include "utils/pixel.h"
#include "utils/random.h"
#include "utils/strings.h"

namespace {

// A picture bigger than GL can hold is refused before anything is decoded, so
// a few header bytes cannot make us allocate gigabytes.
bool fitsTexture(long width, long height) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    return (width > 0) && (height > 0) && (width <= maxSize) && (height <= maxSize);
}

} // namespace

// Returns -1 when the file can't be read or is too large, and -2 for a channel count other than 3
// or 4.
int TextureManager::loadImage(std::string filename, TextureStorage s, int slot) {
    if (stringEndsWith(filename, ".pcx"))
        return loadPCX(filename, s, slot);

    int width = 0, height = 0, channels = 0;
    // stbi_info reads only the header; when it fails, stbi_load below reports the file as
    // unreadable.
    if (stbi_info(filename.c_str(), &width, &height, &channels) && !fitsTexture(width, height)) {
        Log::get(LOG_ERROR) << "Image \"" << filename << "\" is too large (" << width << "x"
                            << height << ")!" << '\n';
        return -1;
    }

    // Asking for 0 channels keeps the file's own count, so greyscale images arrive with 1 or 2
    // channels and are refused below.
    unsigned char* data = stbi_load(filename.c_str(), &width, &height, &channels, 0);
    if (data == nullptr) {
        Log::get(LOG_ERROR) << "Can't load image \"" << filename << "\"!" << '\n';
        return -1;
    }

    if ((channels != 3) && (channels != 4)) {
        Log::get(LOG_ERROR) << "Image \"" << filename << "\" has unsupported format (" << channels
                            << ")!" << '\n';
        stbi_image_free(data);
        return -2;
    }

    ColorMode mode = (channels == 3) ? ColorMode::RGB : ColorMode::RGBA;
    unsigned int bpp = (channels == 3) ? 24 : 32;
    int id = loadBufferSlot(data, static_cast<unsigned int>(width),
                            static_cast<unsigned int>(height), mode, bpp, s, slot, true);
    stbi_image_free(data);
    return id;
}

// Returns -4 when the PCX check fails, and -5 when loading fails or the enlarged size would exceed
// GL's limit.
int TextureManager::loadPCX(std::string filename, TextureStorage s, int slot) {
    if (pcxCheck(filename.c_str()) != 0)
        return -4;

    unsigned char* image = nullptr;
    unsigned int width = 0, height = 0, bpp = 0;
    ColorMode mode = ColorMode::RGBA;
    if (pcxLoad(filename.c_str(), &image, &width, &height, &mode, &bpp) != 0)
        return -5;

    // Enlarging to powers of two must stay within what GL can hold.
    unsigned long maxScaled = 1;
    // The smallest power of two at least as large as the larger side: 300x200 gives 512.
    while (maxScaled < static_cast<unsigned long>(std::max(width, height)))
        maxScaled *= 2;
    if ((image == nullptr) || !fitsTexture(maxScaled, maxScaled)) {
        Log::get(LOG_ERROR) << "PCX \"" << filename << "\" is too large (" << width << "x" << height
                            << ")!" << '\n';
        delete[] image;
        return -5;
    }

    unsigned char* scaled = scaleBuffer(image, &width, &height, bpp);
    // When scaleBuffer returns null, the unscaled pixels are uploaded.
    if (scaled != nullptr) {
        delete[] image;
        image = scaled;
    }

    int id = loadBufferSlot(image, width, height, mode, bpp, s, slot, true);
    delete[] image;
    return id;
}

int TextureManager::initializeSplash() {
    Folder folder(RunTime::getPakDir());
    std::vector<File> files;
    for (const char* ending : {".pcx", ".bmp", ".png", ".tga", ".jpg"})
        folder.findRecursiveFilesEndingWith(files, ending);

    std::string fallback = RunTime::getDataDir() + "/splash.tga";

    // When no pictures are found, or the randomly chosen one fails to load, the data folder's
    // splash.tga is tried; -2 and -3 tell which of these cases failed.
    if (files.empty()) {
        if (loadImage(fallback, TextureStorage::SYSTEM, 1) < 0)
            return -2;
        return 0;
    }

    int pick = randomInteger(static_cast<int>(files.size()) - 1, 0);
    if (loadImage(files.at(pick).getPath(), TextureStorage::SYSTEM, 1) < 0) {
        if (loadImage(fallback, TextureStorage::SYSTEM, 1) < 0)
            return -3;
    }
    return 0;
}
