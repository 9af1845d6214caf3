#include "TextureManager.h"

#include <algorithm>
#include <cstring>

#include <epoxy/gl.h>

#include "Log.h"
#include "global/global.h"
#include "utils/memoryReserve.h"

std::vector<unsigned int> TextureManager::mTextureIdsGame;
std::vector<unsigned int> TextureManager::mTextureIdsSystem;
std::vector<std::unique_ptr<TextureTile>> TextureManager::tiles;
std::vector<std::vector<int>> TextureManager::animations;
std::vector<int> TextureManager::gameUnits;
std::vector<int> TextureManager::systemUnits;
int TextureManager::nextFreeTextureUnit = 0;
std::vector<std::unique_ptr<BufferManager>> TextureManager::gameBuffers;
std::vector<std::unique_ptr<BufferManager>> TextureManager::systemBuffers;
glm::vec4 TextureManager::colorPalette[TextureManager::COLOR_PALETTE_SIZE];
std::vector<TextureManager::IndexedTexture> TextureManager::indexedTextures;
std::vector<TextureManager::UnitOwner> TextureManager::unitOwners;

namespace {
// Our own ceiling on texture units, below GL's combined limit where that is lower.
const int maxUnits = 80;

// Also when a level is let go inside a catch of ours: the driver cannot be
// unwound.
void deleteTexture(unsigned int id) {
    NoUnwindScope driver;
    glDeleteTextures(1, &id);
}
} // namespace

// ----------------------------------------------------------------------------

glm::vec2 TextureTile::getUV(unsigned int n) const {
    assertLessThan(n, vertices.size());
    const TextureTileVertex& v = vertices.at(n);
    float u = (v.xCoordinate == 1) ? (v.xPixel + 0.375f) : static_cast<float>(v.xPixel);
    float w = (v.yCoordinate == 1) ? (v.yPixel + 0.375f) : static_cast<float>(v.yPixel);
    return glm::vec2(u / 256.0f, w / 256.0f);
}

// ----------------------------------------------------------------------------

std::vector<unsigned int>& TextureManager::getIds(TextureStorage s) {
    return (s == TextureStorage::GAME) ? mTextureIdsGame : mTextureIdsSystem;
}

std::vector<int>& TextureManager::getUnits(TextureStorage s) {
    return (s == TextureStorage::GAME) ? gameUnits : systemUnits;
}

int TextureManager::numTextureUnits() {
    static int units = 0;
    if (units == 0) {
        GLint combined = 0;
        glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &combined);
        units = std::max(1, std::min(maxUnits, static_cast<int>(combined)));
    }
    return units;
}

int TextureManager::initialize() {
    assertEqual(mTextureIdsGame.size(), 0);
    assertEqual(mTextureIdsSystem.size(), 0);

    while (mTextureIdsSystem.size() < 2) {
        unsigned int id = 0;
        {
            NoUnwindScope driver;
            glGenTextures(1, &id);
        }
        mTextureIdsSystem.push_back(id);
    }

    unsigned char* image = generateColorTexture(glm::vec4(1.0f, 1.0f, 1.0f, 1.0f), 32, 32, 32);
    int res = loadBufferSlot(image, 32, 32, ColorMode::RGBA, 32, TextureStorage::SYSTEM, 0, false);
    delete[] image;

    return (res < 0) ? -1 : 0;
}

void TextureManager::shutdown() {
    while (!mTextureIdsSystem.empty()) {
        unsigned int id = mTextureIdsSystem.back();
        deleteTexture(id);
        mTextureIdsSystem.pop_back();
    }

    gameBuffers.clear();
    systemBuffers.clear();

    clear();
}

void TextureManager::clear() {
    while (!mTextureIdsGame.empty()) {
        unsigned int id = mTextureIdsGame.back();
        deleteTexture(id);
        mTextureIdsGame.pop_back();
    }

    while (!tiles.empty())
        tiles.pop_back();

    animations.clear();

    releaseUnits();

    indexedTextures.clear();
}

void TextureManager::releaseUnits() {
    gameUnits.clear();
    systemUnits.clear();
    unitOwners.clear();
    nextFreeTextureUnit = 0;
}

void TextureManager::prepare() {
    // The palette turned into bytes once, instead of once per pixel.
    unsigned char table[COLOR_PALETTE_SIZE][4];
    for (int i = 0; i < COLOR_PALETTE_SIZE; i++) {
        glm::vec4 c = getPalette(i);
        table[i][0] = static_cast<unsigned char>(static_cast<int>(c.r * 255.0f));
        table[i][1] = static_cast<unsigned char>(static_cast<int>(c.g * 255.0f));
        table[i][2] = static_cast<unsigned char>(static_cast<int>(c.b * 255.0f));
        table[i][3] = static_cast<unsigned char>(static_cast<int>(c.a * 255.0f));
    }
    // Index 0 is the see-through colour of 8-bit pages (sprites, cut-outs).
    table[0][3] = 0;

    for (unsigned long i = 0; i < indexedTextures.size(); i++) {
        IndexedTexture& t = indexedTextures.at(i);
        unsigned long pixels = static_cast<unsigned long>(t.width) * t.height;
        std::unique_ptr<unsigned char[]> rgba(new unsigned char[pixels * 4]);
        for (unsigned long p = 0; p < pixels; p++)
            std::memcpy(rgba.get() + (p * 4), table[t.pixels[p]], 4);
        t.pixels.reset();

        loadBufferSlot(rgba.get(), t.width, t.height, ColorMode::RGBA, 32, TextureStorage::GAME,
                       static_cast<int>(i), true);
    }

    indexedTextures.clear();
}

int TextureManager::numTextures(TextureStorage s) {
    return static_cast<int>(getIds(s).size());
}

namespace {
bool powerOfTwo(unsigned int n) {
    return (n > 0) && ((n & (n - 1)) == 0);
}

// Box-filtered mipmaps of a power-of-two, four-channel image, made here and
// uploaded level by level: a software GL driver takes several milliseconds
// per level page for glGenerateMipmap, which made up most of a level's load.
// Other images are left to the driver (false).
// Uploads levels 1 and up of the bound texture. All levels are made in one
// buffer of their final size, each from the one before; the image itself is
// read in place, not copied.
bool uploadMipmaps(const unsigned char* image, unsigned int width, unsigned int height,
                   GLenum format) {
    if (!powerOfTwo(width) || !powerOfTwo(height) || ((format != GL_RGBA) && (format != GL_BGRA)))
        return false;

    size_t chain = 0;
    for (unsigned int w = width, h = height; (w > 1) || (h > 1);) {
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
        chain += size_t(w) * h * 4;
    }
    std::unique_ptr<unsigned char[]> levels(new unsigned char[chain]);

    NoUnwindScope driver;
    const unsigned char* previous = image;
    unsigned char* next = levels.get();
    for (int level = 1; (width > 1) || (height > 1); level++) {
        unsigned int w = std::max(1u, width / 2), h = std::max(1u, height / 2);
        // Along an axis already at 1 the same texel is taken twice.
        unsigned int dx = (width > 1) ? 1 : 0, dy = (height > 1) ? 1 : 0;
        for (unsigned int y = 0; y < h; y++) {
            const unsigned char* row0 = previous + size_t(y * 2) * width * 4;
            const unsigned char* row1 = previous + size_t(y * 2 + dy) * width * 4;
            unsigned char* out = next + size_t(y) * w * 4;
            for (unsigned int x = 0; x < w; x++) {
                const size_t a = size_t(x * 2) * 4, b = size_t(x * 2 + dx) * 4;
                for (int c = 0; c < 4; c++)
                    out[x * 4 + c] = static_cast<unsigned char>(
                        (row0[a + c] + row0[b + c] + row1[a + c] + row1[b + c] + 2) / 4);
            }
        }
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, static_cast<GLsizei>(w),
                     static_cast<GLsizei>(h), 0, format, GL_UNSIGNED_BYTE, next);
        previous = next;
        next += size_t(w) * h * 4;
        width = w;
        height = h;
    }
    return true;
}

// What the driver keeps of its own for a texture, in one block: every level
// of a mipmapped one (a third more than the first), the first alone
// otherwise. Its upload copies into that block and takes nothing more.
size_t driverTextureBytes(unsigned int width, unsigned int height, bool filter) {
    size_t bytes = size_t(width) * height * 4;
    while (filter && ((width > 1) || (height > 1))) {
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        bytes += size_t(width) * height * 4;
    }
    return bytes;
}

// The driver may compile code for an upload (a mipmap chain is drawn): it
// cannot be unwound.
void uploadFirstLevel(const unsigned char* image, unsigned int width, unsigned int height,
                      GLenum format, bool filter) {
    roomForDriver(driverTextureBytes(width, height, filter));
    NoUnwindScope driver;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The filters are set before the first level is stored: the driver sizes
    // the texture's storage by them, all levels at once for a mipmapped one,
    // the first level alone otherwise.
    if (filter) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), 0, format, GL_UNSIGNED_BYTE, image);
}
} // namespace

int TextureManager::loadBufferSlot(unsigned char* image, unsigned int width, unsigned int height,
                                   ColorMode mode, unsigned int bpp, TextureStorage s, int slot,
                                   bool filter) {
    assertGreaterThan(width, 0);
    assertGreaterThan(height, 0);
    assertTrue((mode == ColorMode::RGB) || (mode == ColorMode::BGR) || (mode == ColorMode::ARGB) ||
               (mode == ColorMode::RGBA) || (mode == ColorMode::BGRA));
    assertTrue((bpp == 8) || (bpp == 24) || (bpp == 32));

    std::vector<unsigned int>& ids = getIds(s);
    if (slot < 0)
        slot = static_cast<int>(ids.size());

    // Room first, so no texture is made that the list then finds no memory for.
    ids.reserve(static_cast<unsigned long>(slot) + 1);
    while (ids.size() <= static_cast<unsigned long>(slot)) {
        unsigned int id = 0;
        {
            NoUnwindScope driver;
            glGenTextures(1, &id);
        }
        ids.push_back(id);
    }

    GLenum glcMode = GL_RGBA;
    switch (mode) {
    case ColorMode::RGB:
        glcMode = GL_RGB;
        break;
    case ColorMode::BGR:
        glcMode = GL_BGR;
        break;
    case ColorMode::BGRA:
        glcMode = GL_BGRA;
        break;
    case ColorMode::ARGB:
        if (image != nullptr)
            argb2rgba32(image, width, height);
        glcMode = GL_RGBA;
        break;
    case ColorMode::RGBA:
        glcMode = GL_RGBA;
        break;
    }

    bindTexture(static_cast<unsigned int>(slot), s);
    uploadFirstLevel(image, width, height, glcMode, filter);
    if (filter &&
        ((image == nullptr) || (bpp != 32) || !uploadMipmaps(image, width, height, glcMode))) {
        NoUnwindScope driver;
        glGenerateMipmap(GL_TEXTURE_2D);
    }

    return slot;
}

int TextureManager::bindTexture(unsigned int n, TextureStorage s) {
    assertLessThan(n, getIds(s).size());

    std::vector<int>& units = getUnits(s);
    if ((n < units.size()) && (units.at(n) >= 0)) {
        bindTextureId(n, s, static_cast<unsigned int>(units.at(n)));
        return units.at(n);
    }

    // Units are handed out in order. Once all are taken, the oldest assignment
    // is taken back: every draw binds its texture (and sets its sampler) right
    // before drawing, so a texture that lost its unit simply gets a new one.
    int limit = numTextureUnits();
    if (unitOwners.size() != static_cast<unsigned long>(limit))
        unitOwners.resize(limit, UnitOwner{-1, TextureStorage::GAME});
    if (nextFreeTextureUnit >= limit)
        nextFreeTextureUnit = 0;

    int unit = nextFreeTextureUnit;
    UnitOwner& owner = unitOwners.at(unit);
    if (owner.slot >= 0) {
        std::vector<int>& previous = getUnits(owner.storage);
        if (static_cast<unsigned long>(owner.slot) < previous.size())
            previous.at(owner.slot) = -1;
    }
    owner.slot = static_cast<int>(n);
    owner.storage = (s == TextureStorage::GAME) ? TextureStorage::GAME : TextureStorage::SYSTEM;

    while (units.size() <= n)
        units.push_back(-1);
    units.at(n) = unit;

    bindTextureId(n, s, static_cast<unsigned int>(unit));
    nextFreeTextureUnit = unit + 1;
    return unit;
}

void TextureManager::bindTextureId(unsigned int n, TextureStorage s, unsigned int unit) {
    assertLessThan(n, getIds(s).size());
    assertLessThan(unit, static_cast<unsigned int>(numTextureUnits()));

    NoUnwindScope driver;
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, getIds(s).at(n));
}

unsigned int TextureManager::getTextureID(int n, TextureStorage s) {
    assertGreaterThanEqual(n, 0);
    assertLessThan(n, getIds(s).size());
    return getIds(s).at(n);
}

BufferManager* TextureManager::getBufferManager(int tex, TextureStorage s) {
    assertGreaterThanEqual(tex, 0);

    bool game = (s == TextureStorage::GAME);
    std::vector<std::unique_ptr<BufferManager>>& handles = game ? gameBuffers : systemBuffers;
    TextureStorage storage = game ? TextureStorage::GAME : TextureStorage::SYSTEM;
    while (handles.size() <= static_cast<unsigned long>(tex)) {
        int slot = static_cast<int>(handles.size());
        handles.push_back(std::unique_ptr<BufferManager>(new BufferManager(slot, storage)));
    }
    return handles.at(tex).get();
}

void TextureManager::addIndexedTexture(unsigned char* image, unsigned int width,
                                       unsigned int height) {
    unsigned long size = static_cast<unsigned long>(width) * height;
    IndexedTexture t;
    t.pixels.reset(new unsigned char[size]);
    std::memcpy(t.pixels.get(), image, size);
    t.width = width;
    t.height = height;
    indexedTextures.push_back(std::move(t));
}

// ----------------------------------------------------------------------------

void TextureManager::addTile(TextureTile* t) {
    tiles.push_back(std::unique_ptr<TextureTile>(t));
}

int TextureManager::numTiles() {
    return static_cast<int>(tiles.size());
}

TextureTile* TextureManager::getTile(int index) {
    assertGreaterThanEqual(index, 0);
    assertLessThan(index, tiles.size());
    return tiles.at(index).get();
}

void TextureManager::addAnimatedTile(int animation, int tile) {
    assertGreaterThanEqual(animation, 0);
    while (animations.size() <= static_cast<unsigned long>(animation))
        animations.push_back(std::vector<int>());
    animations.at(animation).push_back(tile);
}

int TextureManager::numAnimatedTiles() {
    return static_cast<int>(animations.size());
}

int TextureManager::numTilesInAnimation(int index) {
    assertGreaterThanEqual(index, 0);
    assertLessThan(index, animations.size());
    return static_cast<int>(animations.at(index).size());
}

int TextureManager::getFirstTileAnimation(int index) {
    assertLessThan(index, animations.size());
    assertGreaterThan(animations.at(index).size(), 0);
    return animations.at(index).at(0);
}

int TextureManager::getNextTileAnimation(int index, int tile) {
    assertLessThan(index, animations.size());
    const std::vector<int>& list = animations.at(index);
    for (unsigned long i = 0; i < list.size(); i++) {
        if (list.at(i) == tile) {
            if ((i + 1) < list.size())
                return list.at(i + 1);
            return list.at(0);
        }
    }
    return -1;
}

void TextureManager::setPalette(int index, glm::vec4 color) {
    assertGreaterThanEqual(index, 0);
    assertLessThan(index, COLOR_PALETTE_SIZE);
    colorPalette[index] = color;
}

glm::vec4 TextureManager::getPalette(int index) {
    assertGreaterThanEqual(index, 0);
    assertLessThan(index, COLOR_PALETTE_SIZE);
    return colorPalette[index];
}
