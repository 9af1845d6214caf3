#ifndef QUILLMOOR_TEXTUREMANAGER_H
#define QUILLMOOR_TEXTUREMANAGER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "utils/FolderSearch.h"
#include "utils/pixel.h"

// The two texture sets. Any value other than GAME is treated as SYSTEM.
enum class TextureStorage { GAME = 0, SYSTEM = 1 };

// One corner of an object texture: marker byte and pixel position of each axis.
class TextureTileVertex {
public:
    TextureTileVertex(int xc, int xp, int yc, int yp)
        : xCoordinate(xc), xPixel(xp), yCoordinate(yc), yPixel(yp) {}

    int xCoordinate, xPixel;
    int yCoordinate, yPixel;
};

// One object texture of the level: a page (slot in the game storage) and its
// corners in record order.
class TextureTile {
public:
    TextureTile(unsigned int a, unsigned int t) : attribute(a), texture(t) {}

    void add(TextureTileVertex v) { vertices.push_back(v); }
    unsigned int size() const { return static_cast<unsigned int>(vertices.size()); }

    int getTexture() const { return static_cast<int>(texture); }
    // The level's attribute word (blending mode), kept as read.
    unsigned int getAttribute() const { return attribute; }

    // Texture coordinates of corner n on its 256 x 256 page.
    glm::vec2 getUV(unsigned int n) const;

private:
    unsigned int attribute;
    unsigned int texture;
    std::vector<TextureTileVertex> vertices;
};

// The (slot, storage) handle of a texture; its address is the texture id the
// GUI library keeps.
class BufferManager {
public:
    BufferManager(int i, TextureStorage s) : textureID(i), textureStorage(s) {}

    int getTextureID() const { return textureID; }
    TextureStorage getTextureStorage() const { return textureStorage; }

private:
    int textureID;
    TextureStorage textureStorage;
};

// What pictures loaded together have left, in millionths of one picture's
// worth (TextureManager::loadImage). A picture costs its largest share of a
// picture figure (inputLimits.h): its file's length, the bytes it uploads, a
// JPEG's scan pixels, a PCX's data, the largest block its decoder asks for.
struct PictureBudget {
    static constexpr uint64_t whole = 1000000;
    uint64_t left = whole;
};

// Owns every GL texture, the level's tiles, tile animations and palette.
class TextureManager {
public:
    static int initialize();
    // With `shared`, the picture chosen below the pak folder is charged to it
    // (see loadImage); the data folder's fallback never is. The pak folder's is
    // the choice of `found` when given (start-up's walk, shared with the
    // menu), else one of a walk of its own: uniform among its pictures.
    static int initializeSplash(PictureBudget* shared = nullptr, const FileChoice* found = nullptr);
    // What a tree searched for pictures keeps: the picture endings.
    static std::vector<std::string> pictureEndings();
    static void shutdown();
    static void clear();

    // Converts the queued 8-bit pages through the palette into game slots 0..n-1.
    static void prepare();

    static int numTextures(TextureStorage s);

    // Returns the slot used (slot < 0: the next free one).
    static int loadBufferSlot(unsigned char* image, unsigned int width, unsigned int height,
                              ColorMode mode, unsigned int bpp, TextureStorage s, int slot,
                              bool filter);

    // Binds the texture on its unit (assigned on demand) and returns the unit.
    static int bindTexture(unsigned int n, TextureStorage s);
    static void bindTextureId(unsigned int n, TextureStorage s, unsigned int unit);
    static unsigned int getTextureID(int n, TextureStorage s);

    static BufferManager* getBufferManager(int tex, TextureStorage s);

    static void addIndexedTexture(unsigned char* image, unsigned int width, unsigned int height);

    static void addTile(TextureTile* t);
    static int numTiles();
    static TextureTile* getTile(int index);

    static void addAnimatedTile(int animation, int tile);
    static int numAnimatedTiles();
    // Tiles in animation `index`; a list the level left empty has none.
    static int numTilesInAnimation(int index);
    static int getFirstTileAnimation(int index);
    static int getNextTileAnimation(int index, int tile);

    static void setPalette(int index, glm::vec4 color);
    static glm::vec4 getPalette(int index);

    // Image files: PCX by its name ending, everything else through stb_image.
    // The slot used, or a negative code (-6: no memory was left for it; -7 the
    // file is past inputLimits::pictureFileBytes; -8 a JPEG whose scans times
    // pixels are past inputLimits::jpegScanPixels; both refused before
    // decoding; -9 the decoder would need a block past
    // inputLimits::pictureDecodeBlockBytes). A PCX file past the file figure
    // is refused with the PCX path's -5. A picture refused before is refused
    // again with its code, unread and without a second line, while its file
    // is unchanged.
    //
    // With `shared`, the picture is one of several that may cost together
    // what one picture at its figures costs: -10 (logged, before anything is
    // decoded; a PCX file's path gives its -5) when what its header tells is
    // past what they have left, a refusal that is not kept; once decoded,
    // whatever the result, it is charged what it cost.
    static int loadImage(const std::string& filename, TextureStorage s, int slot,
                         PictureBudget* shared = nullptr);
    // The PCX path: -4 for a header pcxCheck refuses, -5 for any other
    // refusal. `pastShare`, where given, is set when the refusal was for
    // `shared`.
    static int loadPCX(std::string filename, TextureStorage s, int slot,
                       PictureBudget* shared = nullptr, bool* pastShare = nullptr);

    static constexpr int COLOR_PALETTE_SIZE = 256;

    // Texture units available for binding: GL's combined limit, at most 80.
    static int numTextureUnits();

private:
    // loadImage's stb_image path.
    static int loadPicture(const std::string& filename, TextureStorage s, int slot,
                           PictureBudget* shared, bool* pastShare);

    static std::vector<unsigned int>& getIds(TextureStorage s);
    static std::vector<int>& getUnits(TextureStorage s);
    static void releaseUnits();

    struct IndexedTexture {
        std::unique_ptr<unsigned char[]> pixels;
        unsigned int width, height;
    };

    static std::vector<unsigned int> mTextureIdsGame;
    static std::vector<unsigned int> mTextureIdsSystem;
    static std::vector<std::unique_ptr<TextureTile>> tiles;
    static std::vector<std::vector<int>> animations;
    static std::vector<int> gameUnits;
    static std::vector<int> systemUnits;
    static int nextFreeTextureUnit;
    static std::vector<std::unique_ptr<BufferManager>> gameBuffers;
    static std::vector<std::unique_ptr<BufferManager>> systemBuffers;
    static glm::vec4 colorPalette[COLOR_PALETTE_SIZE];
    static std::vector<IndexedTexture> indexedTextures;

    // Which texture holds each unit: slot and storage, slot -1 when free.
    struct UnitOwner {
        int slot;
        TextureStorage storage;
    };
    static std::vector<UnitOwner> unitOwners;
};

#endif
