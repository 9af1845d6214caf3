#include "TextureManager.h"

#include <memory>
#include <new>
#include <vector>

#include <epoxy/gl.h>
#include <stb_image.h>

#include "Log.h"
#include "RunTime.h"
#include "utils/Folder.h"
#include "utils/ReadableFile.h"
#include "utils/inputLimits.h"
#include "utils/jpegScans.h"
#include "utils/pcx.h"
#include "utils/pixel.h"
#include "utils/random.h"
#include "utils/strings.h"

namespace {

unsigned long nextPowerOfTwo(unsigned long n) {
    unsigned long p = 1;
    while (p < n)
        p *= 2;
    return p;
}

// Checked before anything is decoded: the size that will be uploaded must fit
// GL and the budget, so a few header bytes cannot make us allocate gigabytes.
bool fitsUpload(const std::string& filename, const char* kind, unsigned long width,
                unsigned long height, unsigned long uploadWidth, unsigned long uploadHeight,
                unsigned int bytesPerPixel) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    unsigned long long bytes =
        static_cast<unsigned long long>(uploadWidth) * uploadHeight * bytesPerPixel;
    if ((width > 0) && (height > 0) && (uploadWidth <= static_cast<unsigned long>(maxSize)) &&
        (uploadHeight <= static_cast<unsigned long>(maxSize)) &&
        (bytes <= inputLimits::pictureUploadBytes))
        return true;
    Log::get(LOG_ERROR) << kind << " \"" << filename << "\" is too large (" << width << "x"
                        << height << ")!" << '\n';
    return false;
}

// stb_image reads pictures through a file opened by ReadableFile.
int readPicture(void* user, char* data, int size) {
    std::istream& in = *static_cast<std::istream*>(user);
    in.read(data, size);
    return static_cast<int>(in.gcount());
}

void skipPicture(void* user, int n) {
    if (n > 0)
        passOver(*static_cast<std::istream*>(user), static_cast<uint64_t>(n));
}

int pictureEnded(void* user) {
    std::istream& in = *static_cast<std::istream*>(user);
    return (!in || (in.peek() == std::char_traits<char>::eof())) ? 1 : 0;
}

const stbi_io_callbacks pictureReader = {readPicture, skipPicture, pictureEnded};

// The PCX decoder's messages name no file.
int refusedPCX(const std::string& filename, int code) {
    Log::get(LOG_ERROR) << "Can't load PCX picture \"" << filename << "\"!" << '\n';
    return code;
}

// Checked before anything is decoded, whatever the file is named (the decoder
// reads by content): its size, and the scans of a JPEG, each of which makes
// the decoder pass over the whole picture again. 0, -7 too large, -8 too many
// scans; the stream is back at the start.
int refusedContent(const std::string& filename, std::istream& in) {
    std::streamoff size = in.seekg(0, std::ios_base::end).tellg();
    in.clear();
    in.seekg(0);
    if ((size >= 0) &&
        !withinFileLimit("Picture", filename, uint64_t(size), inputLimits::pictureFileBytes))
        return -7;
    uint32_t scans = countJpegScans(in, inputLimits::jpegScans);
    in.clear();
    in.seekg(0);
    if (scans > inputLimits::jpegScans) {
        Log::get(LOG_ERROR) << "JPEG picture \"" << filename << "\" has more than "
                            << inputLimits::jpegScans << " scans!" << '\n';
        return -8;
    }
    return 0;
}

} // namespace

int TextureManager::loadImage(const std::string& filename, TextureStorage s, int slot) {
    // Under a memory limit a picture within its budget can still find no
    // memory: that picture is not loaded.
    try {
        if (stringEndsWith(filename, ".pcx"))
            return loadPCX(filename, s, slot);
        return loadPicture(filename, s, slot);
    } catch (std::bad_alloc&) {
        Log::outOfMemory(LOG_ERROR, {"Out of memory loading picture \"", filename.c_str(), "\"!"});
        return -6;
    }
}

int TextureManager::loadPicture(const std::string& filename, TextureStorage s, int slot) {
    ReadableFile file;
    std::istream& in = file.stream();
    if (file.open(filename) == 0) {
        int refused = refusedContent(filename, in);
        if (refused < 0)
            return refused;
    }
    int width = 0, height = 0, channels = 0;
    if (file.is_open() &&
        stbi_info_from_callbacks(&pictureReader, &in, &width, &height, &channels) &&
        !fitsUpload(filename, "Image", width, height, width, height, 4))
        return -1;

    std::unique_ptr<unsigned char, void (*)(void*)> owned(nullptr, stbi_image_free);
    if (file.is_open()) {
        in.clear();
        in.seekg(0);
        owned.reset(stbi_load_from_callbacks(&pictureReader, &in, &width, &height, &channels, 0));
    }
    unsigned char* data = owned.get();
    if (data == nullptr) {
        Log::get(LOG_ERROR) << "Can't load image \"" << filename << "\"!" << '\n';
        return -1;
    }

    if ((channels != 3) && (channels != 4)) {
        Log::get(LOG_ERROR) << "Image \"" << filename << "\" has unsupported format (" << channels
                            << ")!" << '\n';
        return -2;
    }

    ColorMode mode = (channels == 3) ? ColorMode::RGB : ColorMode::RGBA;
    unsigned int bpp = (channels == 3) ? 24 : 32;
    return loadBufferSlot(data, static_cast<unsigned int>(width), static_cast<unsigned int>(height),
                          mode, bpp, s, slot, true);
}

int TextureManager::loadPCX(std::string filename, TextureStorage s, int slot) {
    ReadableFile file;
    if (file.open(filename, false) == 0) {
        int refused = refusedContent(filename, file.stream());
        if (refused < 0)
            return refused;
    }
    if (pcxCheck(filename.c_str()) != 0)
        return refusedPCX(filename, -4);

    // Uploaded as RGBA, enlarged to powers of two.
    unsigned int width = 0, height = 0;
    if (pcxSize(filename.c_str(), &width, &height) != 0)
        return refusedPCX(filename, -5);
    if (!fitsUpload(filename, "PCX", width, height, nextPowerOfTwo(width), nextPowerOfTwo(height),
                    4))
        return -5;

    unsigned char* decoded = nullptr;
    unsigned int bpp = 0;
    ColorMode mode = ColorMode::RGBA;
    int result = pcxLoad(filename.c_str(), &decoded, &width, &height, &mode, &bpp);
    std::unique_ptr<unsigned char[]> image(decoded);
    if ((result != 0) || (image == nullptr))
        return refusedPCX(filename, -5);

    unsigned char* scaled = scaleBuffer(image.get(), &width, &height, bpp);
    if (scaled != nullptr)
        image.reset(scaled);

    return loadBufferSlot(image.get(), width, height, mode, bpp, s, slot, true);
}

int TextureManager::initializeSplash() {
    Folder folder(RunTime::getPakDir());
    std::vector<File> files;
    for (const char* ending : {".pcx", ".bmp", ".png", ".tga", ".jpg"})
        folder.findRecursiveFilesEndingWith(files, ending);

    std::string fallback = RunTime::getDataDir() + "/splash.tga";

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
