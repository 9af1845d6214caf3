#include "TextureManager.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include <epoxy/gl.h>
#include <stb_image.h>
#include <sys/stat.h>

#include "Log.h"
#include "RunTime.h"
#include "utils/FolderSearch.h"
#include "utils/ReadableFile.h"
#include "utils/inputLimits.h"
#include "utils/jpegScans.h"
#include "utils/pcx.h"
#include "utils/pictureMemory.h"
#include "utils/pixel.h"
#include "utils/random.h"
#include "utils/strings.h"
#include "utils/memoryReserve.h"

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

// The file's size (into `size`), checked before anything is read; the
// stream is back at the start. False (logged) when it is past the figure.
bool withinPictureFile(const std::string& filename, std::istream& in, uint64_t& size) {
    std::streamoff end = in.seekg(0, std::ios_base::end).tellg();
    in.clear();
    in.seekg(0);
    size = (end < 0) ? 0 : uint64_t(end);
    return (end < 0) || withinFileLimit("Picture", filename, size, inputLimits::pictureFileBytes);
}

// Checked before anything is decoded, whatever the file is named (the decoder
// reads by content): each scan of a JPEG makes the decoder pass over the
// whole picture again, so its scans times its pixels (into `scanPixels`) are
// what decoding costs. False (logged) past the figure; the stream is back at
// the start.
bool withinJpegScans(const std::string& filename, std::istream& in, uint64_t& scanPixels) {
    JpegScans found = countJpegScans(in);
    in.clear();
    in.seekg(0);
    scanPixels = uint64_t(found.scans) * found.pixels;
    if (scanPixels <= inputLimits::jpegScanPixels)
        return true;
    Log::get(LOG_ERROR) << "JPEG picture \"" << filename << "\" has " << found.scans << " scans of "
                        << found.pixels << " pixels, past the " << inputLimits::jpegScanPixels
                        << " scan pixels it may have!" << '\n';
    return false;
}

// What a picture costs of the picture figures: what its header tells before
// it is decoded, and the largest block its decoder then asked for.
struct PictureCost {
    uint64_t fileBytes = 0;
    uint64_t uploadBytes = 0;
    uint64_t scanPixels = 0;
    uint64_t pcxDataBytes = 0;
    uint64_t blockBytes = 0;

    // Its largest share of one figure, in millionths (any cost at all is at
    // least one). What a header claims may be far past a figure: that is the
    // whole, before any product could overflow.
    uint64_t share() const {
        auto of = [](uint64_t amount, uint64_t figure) {
            const uint64_t whole = PictureBudget::whole;
            return (amount >= figure) ? whole : (amount * whole + figure - 1) / figure;
        };
        return std::max({of(fileBytes, inputLimits::pictureFileBytes),
                         of(uploadBytes, inputLimits::pictureUploadBytes),
                         of(scanPixels, inputLimits::jpegScanPixels),
                         of(pcxDataBytes, inputLimits::pcxDataBytes),
                         of(blockBytes, inputLimits::pictureDecodeBlockBytes)});
    }
};

// A share as a percentage, exact (a millionth is 0.0001%), without trailing
// zeros.
static_assert(PictureBudget::whole == 1000000, "shares are millionths");
std::string percent(uint64_t share) {
    std::string text = std::to_string(share / 10000);
    std::string fraction = std::to_string(10000 + share % 10000).substr(1);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    if (!fraction.empty())
        text += "." + fraction;
    return text + "%";
}

// Before decoding: false (logged, and `pastShare` set where given) when what
// the header tells is past what the pictures loaded together have left.
bool withinShare(const std::string& filename, const PictureCost& cost, const PictureBudget* shared,
                 bool* pastShare) {
    if ((shared == nullptr) || (cost.share() <= shared->left))
        return true;
    if (pastShare != nullptr)
        *pastShare = true;
    Log::get(LOG_ERROR) << "Picture \"" << filename << "\" would cost " << percent(cost.share())
                        << " of a picture at its figures, past the " << percent(shared->left)
                        << " the pictures loaded with it have left!" << '\n';
    return false;
}

// Once decoded, whatever the result.
void charge(PictureBudget* shared, const PictureCost& cost) {
    if (shared != nullptr)
        shared->left -= std::min(shared->left, cost.share());
}

// Why the image library gave no picture, in the program's words. -1 it cannot
// read the file, -6 no memory was left, -9 one block of the decoder would
// have been past its figure (a stream that decodes to far more than its
// picture).
int refusedDecode(const std::string& filename) {
    PictureMemoryFailure failure = pictureMemoryFailure();
    if (failure.refusedBlock > 0) {
        Log::get(LOG_ERROR) << "Picture \"" << filename << "\" needs a block of "
                            << failure.refusedBlock << " bytes to decode, past the "
                            << inputLimits::pictureDecodeBlockBytes << " bytes a block may have!"
                            << '\n';
        return -9;
    }
    if (failure.outOfMemory) {
        Log::outOfMemory(LOG_ERROR, {"Out of memory loading picture \"", filename.c_str(), "\"!"});
        return -6;
    }
    Log::get(LOG_ERROR) << "Can't load image \"" << filename << "\"!" << '\n';
    return -1;
}

// A file as it was when it was read: its path and, from the opened file,
// which file it was and when it changed. Empty when it cannot be opened.
struct PictureIdentity {
    std::string path;
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};

    bool same(const PictureIdentity& o) const {
        return known && o.known && (path == o.path) && (device == o.device) && (inode == o.inode) &&
               (size == o.size) && (modified.tv_sec == o.modified.tv_sec) &&
               (modified.tv_nsec == o.modified.tv_nsec) && (changed.tv_sec == o.changed.tv_sec) &&
               (changed.tv_nsec == o.changed.tv_nsec);
    }
};

PictureIdentity identify(const std::string& filename) {
    PictureIdentity id;
    ReadableFile file;
    struct stat info;
    if ((file.open(filename, false) != 0) || (fstat(file.descriptor(), &info) != 0))
        return id;
    id.path = filename;
    id.known = true;
    id.device = info.st_dev;
    id.inode = info.st_ino;
    id.size = info.st_size;
    id.modified = info.st_mtim;
    id.changed = info.st_ctim;
    return id;
}

// Pictures refused in this run with their codes, newest last. The splash and
// the menu may load the same picture, and the buttons that choose them again
// may too: an unchanged file is refused again with its code, without reading
// it and without logging the same line again. No memory is a state of the
// machine, not of the file, and what pictures loaded together have left a
// state of their load: those refusals are not kept.
struct KnownRefusal {
    PictureIdentity picture;
    int code;
};
std::vector<KnownRefusal> refusals;
const size_t refusalsKept = 64;

int knownRefusal(const PictureIdentity& picture) {
    for (const KnownRefusal& r : refusals)
        if (r.picture.same(picture))
            return r.code;
    return 0;
}

void remember(const PictureIdentity& picture, int code) {
    if (!picture.known || (code == -6))
        return;
    if (refusals.size() >= refusalsKept)
        refusals.erase(refusals.begin());
    refusals.push_back(KnownRefusal{picture, code});
}

} // namespace

int TextureManager::loadImage(const std::string& filename, TextureStorage s, int slot,
                              PictureBudget* shared) {
    // Under a memory limit a picture within its budget can still find no
    // memory: that picture is not loaded.
    OwnCatchScope ownCatch;
    try {
        PictureIdentity picture = identify(filename);
        int known = knownRefusal(picture);
        if (known < 0)
            return known;
        bool pastShare = false;
        int result = stringEndsWith(filename, ".pcx")
                         ? loadPCX(filename, s, slot, shared, &pastShare)
                         : loadPicture(filename, s, slot, shared, &pastShare);
        if ((result < 0) && !pastShare)
            remember(picture, result);
        return result;
    } catch (std::bad_alloc&) {
        Log::outOfMemory(LOG_ERROR, {"Out of memory loading picture \"", filename.c_str(), "\"!"});
        return -6;
    }
}

int TextureManager::loadPicture(const std::string& filename, TextureStorage s, int slot,
                                PictureBudget* shared, bool* pastShare) {
    ReadableFile file;
    std::istream& in = file.stream();
    PictureCost cost;
    if (file.open(filename) == 0) {
        if (!withinPictureFile(filename, in, cost.fileBytes))
            return -7;
        if (!withinJpegScans(filename, in, cost.scanPixels))
            return -8;
    }
    int width = 0, height = 0, channels = 0;
    if (file.is_open() &&
        stbi_info_from_callbacks(&pictureReader, &in, &width, &height, &channels)) {
        if (!fitsUpload(filename, "Image", width, height, width, height, 4))
            return -1;
        cost.uploadBytes = uint64_t(width) * uint64_t(height) * 4;
    }

    std::unique_ptr<unsigned char, void (*)(void*)> owned(nullptr, stbi_image_free);
    if (file.is_open()) {
        if (!withinShare(filename, cost, shared, pastShare))
            return -10;
        in.clear();
        in.seekg(0);
        resetPictureMemoryFailure();
        owned.reset(stbi_load_from_callbacks(&pictureReader, &in, &width, &height, &channels, 0));
        cost.blockBytes = pictureMemoryFailure().largestBlock;
        charge(shared, cost);
        if (owned == nullptr)
            return refusedDecode(filename);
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

int TextureManager::loadPCX(std::string filename, TextureStorage s, int slot, PictureBudget* shared,
                            bool* pastShare) {
    if (pcxCheck(filename.c_str()) != 0)
        return refusedPCX(filename, -4);
    ReadableFile file;
    PictureCost cost;
    if ((file.open(filename, false) == 0) &&
        !withinPictureFile(filename, file.stream(), cost.fileBytes))
        return -5;

    // Uploaded as RGBA, enlarged to powers of two.
    unsigned int width = 0, height = 0;
    unsigned long long data = 0;
    if (pcxSize(filename.c_str(), &width, &height, &data) != 0)
        return refusedPCX(filename, -5);
    cost.pcxDataBytes = data;
    const unsigned long uploadWidth = nextPowerOfTwo(width), uploadHeight = nextPowerOfTwo(height);
    if (!fitsUpload(filename, "PCX", width, height, uploadWidth, uploadHeight, 4))
        return -5;
    cost.uploadBytes = uint64_t(uploadWidth) * uploadHeight * 4;
    // Refused with the code of the PCX path, -10 being the reader's own.
    if (!withinShare(filename, cost, shared, pastShare))
        return -5;

    unsigned char* decoded = nullptr;
    unsigned int bpp = 0;
    ColorMode mode = ColorMode::RGBA;
    int result = pcxLoad(filename.c_str(), &decoded, &width, &height, &mode, &bpp);
    charge(shared, cost);
    std::unique_ptr<unsigned char[]> image(decoded);
    if ((result != 0) || (image == nullptr))
        return refusedPCX(filename, -5);

    unsigned char* scaled = scaleBuffer(image.get(), &width, &height, bpp);
    if (scaled != nullptr)
        image.reset(scaled);

    return loadBufferSlot(image.get(), width, height, mode, bpp, s, slot, true);
}

std::vector<std::string> TextureManager::pictureEndings() {
    return {".pcx", ".bmp", ".png", ".tga", ".jpg"};
}

int TextureManager::initializeSplash(PictureBudget* shared, const FileChoice* found) {
    FileChoice own{FileFilter(pictureEndings())};
    if (found == nullptr) {
        FolderWalk walk;
        searchTree(RunTime::getPakDir(), walk, {&own});
        found = &own;
    }

    std::string fallback = RunTime::getDataDir() + "/splash.tga";

    if (found->chosen().empty()) {
        if (loadImage(fallback, TextureStorage::SYSTEM, 1) < 0)
            return -2;
        return 0;
    }

    if (loadImage(found->chosen(), TextureStorage::SYSTEM, 1, shared) < 0) {
        if (loadImage(fallback, TextureStorage::SYSTEM, 1) < 0)
            return -3;
    }
    return 0;
}
