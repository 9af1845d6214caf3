// Texture manager: storages, slots, units, handles, tiles, palette, images and
// the splash picture, on a real GL context.
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Menu.h"
#include "RunTime.h"
#include "TextureManager.h"
#include "UserFolders.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"
#include "support/PictureWriter.h"
#include "support/ScriptWriter.h"
#include "system/Shader.h"
#include "system/Window.h"
#include "utils/inputLimits.h"

namespace fs = std::filesystem;

namespace {

const glm::ivec2 windowSize(128, 96);

glm::ivec2 textureSize(int slot, TextureStorage s) {
    TextureManager::bindTexture(static_cast<unsigned int>(slot), s);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    return glm::ivec2(w, h);
}

// Level 0 of a texture as RGBA bytes.
std::vector<unsigned char> texels(int slot, TextureStorage s) {
    glm::ivec2 size = textureSize(slot, s);
    std::vector<unsigned char> data(static_cast<size_t>(size.x) * size.y * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
    return data;
}

// A fresh folder below /tmp, removed with the object.
class TempDir {
public:
    TempDir() {
        char name[] = "/tmp/quillmoor-texture-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string file(const std::string& name) const { return path + "/" + name; }

    std::string path;
};

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

// width x height pixels of `channels` bytes, every byte `value`.
std::vector<unsigned char> plainPixels(int w, int h, int channels, unsigned char value = 200) {
    return std::vector<unsigned char>(static_cast<size_t>(w) * h * channels, value);
}

void writePNG(const std::string& path, int w, int h, int channels) {
    std::vector<unsigned char> p = plainPixels(w, h, channels);
    ASSERT_NE(stbi_write_png(path.c_str(), w, h, channels, p.data(), w * channels), 0);
}

void writeTGA(const std::string& path, int w, int h, int channels) {
    std::vector<unsigned char> p = plainPixels(w, h, channels);
    ASSERT_NE(stbi_write_tga(path.c_str(), w, h, channels, p.data()), 0);
}

// An 8-bit, one-plane, uncompressed version 5 PCX with a 256-colour palette:
// every pixel is index 1, which is (10, 20, 30).
std::vector<unsigned char> pcxBytes(int w, int h, unsigned char version = 5) {
    std::vector<unsigned char> b(128, 0);
    b[0] = 0x0A;
    b[1] = version;
    b[2] = 0; // no run-length encoding
    b[3] = 8;
    b[8] = static_cast<unsigned char>((w - 1) & 0xFF);
    b[9] = static_cast<unsigned char>((w - 1) >> 8);
    b[10] = static_cast<unsigned char>((h - 1) & 0xFF);
    b[11] = static_cast<unsigned char>((h - 1) >> 8);
    b[65] = 1;
    b[66] = static_cast<unsigned char>(w & 0xFF);
    b[67] = static_cast<unsigned char>(w >> 8);
    b[68] = 1;
    b.insert(b.end(), static_cast<size_t>(w) * h, 1);
    b.push_back(12);
    std::vector<unsigned char> palette(768, 0);
    palette[3] = 10;
    palette[4] = 20;
    palette[5] = 30;
    b.insert(b.end(), palette.begin(), palette.end());
    return b;
}

// A square picture of one colour, all in runs of 63: a large image from a
// small file.
std::vector<unsigned char> pcxRuns(int side) {
    std::vector<unsigned char> b = pcxBytes(1, 1);
    b.resize(128);
    b[2] = 1;
    b[8] = b[10] = static_cast<unsigned char>((side - 1) & 0xFF);
    b[9] = b[11] = static_cast<unsigned char>((side - 1) >> 8);
    b[66] = static_cast<unsigned char>(side & 0xFF);
    b[67] = static_cast<unsigned char>(side >> 8);
    for (size_t left = static_cast<size_t>(side) * side; left > 0;) {
        size_t n = std::min<size_t>(left, 63);
        b.push_back(static_cast<unsigned char>(0xC0 | n));
        b.push_back(1);
        left -= n;
    }
    b.push_back(12);
    b.insert(b.end(), 768, 0);
    return b;
}

class Textures : public ::testing::Test {
protected:
    void SetUp() override { QUILLMOOR_REQUIRE_GL(windowSize); }
    void TearDown() override { TextureManager::clear(); }
};

} // namespace

// ---------------------------------------------------------------------------
// Tiles, animations, palette.

TEST(TextureTiles, CornerCoordinates) {
    const struct {
        TextureTileVertex v;
        glm::vec2 uv;
    } table[] = {
        {TextureTileVertex(1, 10, 255, 20), {0.04052734375f, 0.078125f}},
        {TextureTileVertex(0, 255, 1, 0), {0.99609375f, 0.00146484375f}},
        {TextureTileVertex(255, 128, 0, 128), {0.5f, 0.5f}},
        {TextureTileVertex(1, 255, 1, 255), {255.375f / 256.0f, 255.375f / 256.0f}},
    };
    TextureTile tile(7, 3);
    for (const auto& row : table)
        tile.add(row.v);
    EXPECT_EQ(tile.getTexture(), 3);
    for (unsigned int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(tile.getUV(i).x, table[i].uv.x) << "corner " << i;
        EXPECT_FLOAT_EQ(tile.getUV(i).y, table[i].uv.y) << "corner " << i;
    }
}

TEST(TextureTiles, AnimationLists) {
    TextureManager::addAnimatedTile(2, 7);
    EXPECT_EQ(TextureManager::numAnimatedTiles(), 3);
    EXPECT_EQ(TextureManager::getFirstTileAnimation(2), 7);
    EXPECT_EQ(TextureManager::getNextTileAnimation(2, 7), 7); // one tile: its own successor

    for (int t : {5, 6, 5, 7})
        TextureManager::addAnimatedTile(1, t);
    const int next[][2] = {{5, 6}, {6, 5}, {7, 5}, {8, -1}};
    for (const auto& n : next)
        EXPECT_EQ(TextureManager::getNextTileAnimation(1, n[0]), n[1]) << "after " << n[0];
    EXPECT_EQ(TextureManager::getNextTileAnimation(0, 5), -1); // empty list

    TextureManager::clear();
    EXPECT_EQ(TextureManager::numAnimatedTiles(), 0);
}

TEST(TextureTiles, PaletteSurvivesClear) {
    TextureManager::setPalette(0, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
    TextureManager::setPalette(255, glm::vec4(1.0f, 0.5f, 0.25f, 0.0f));
    TextureManager::addTile(new TextureTile(0, 0));
    EXPECT_EQ(TextureManager::numTiles(), 1);
    TextureManager::clear();
    EXPECT_EQ(TextureManager::numTiles(), 0);
    EXPECT_EQ(TextureManager::getPalette(255), glm::vec4(1.0f, 0.5f, 0.25f, 0.0f));
    EXPECT_EQ(TextureManager::getPalette(0), glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
}

namespace {
void uvPastCorners() {
    TextureTile tile(0, 0);
    tile.add(TextureTileVertex(0, 0, 0, 0));
    tile.getUV(1);
}
void initializeTwice() {
    GLTestContext::open(windowSize); // initialises the manager once
    TextureManager::initialize();
}
} // namespace

TEST(TexturesDeathTest, BrokenContracts) {
    // The assertion report goes to standard output; the death test reads stderr.
    EXPECT_DEATH((dup2(2, 1), TextureManager::setPalette(256, glm::vec4(0.0f))),
                 "index < COLOR_PALETTE_SIZE");
    EXPECT_DEATH((dup2(2, 1), TextureManager::getPalette(-1)), "index >= 0");
    EXPECT_DEATH((dup2(2, 1), TextureManager::getTile(0)), "index < tiles.size\\(\\)");
    EXPECT_DEATH((dup2(2, 1), TextureManager::getFirstTileAnimation(0)),
                 "index < animations.size\\(\\)");
    EXPECT_DEATH((dup2(2, 1), TextureManager::addAnimatedTile(-1, 3)), "animation >= 0");
    EXPECT_DEATH((dup2(2, 1), uvPastCorners()), "n < vertices.size\\(\\)");
    EXPECT_DEATH((dup2(2, 1), initializeTwice()), "mTextureIdsSystem.size\\(\\) == 0");
}

// ---------------------------------------------------------------------------
// Storages, slots and units.

TEST_F(Textures, SystemStorageAfterInitialize) {
    EXPECT_GE(TextureManager::numTextures(TextureStorage::SYSTEM), 2);
    EXPECT_EQ(TextureManager::numTextures(TextureStorage::GAME), 0);
    EXPECT_EQ(textureSize(0, TextureStorage::SYSTEM), glm::ivec2(32, 32));
    std::vector<unsigned char> white = texels(0, TextureStorage::SYSTEM);
    EXPECT_EQ(white, std::vector<unsigned char>(32 * 32 * 4, 255));
}

TEST_F(Textures, SlotsAreFilledWithoutHoles) {
    unsigned char px[4] = {1, 2, 3, 4};
    int system = TextureManager::numTextures(TextureStorage::SYSTEM);
    EXPECT_EQ(TextureManager::loadBufferSlot(px, 1, 1, ColorMode::RGBA, 32, TextureStorage::SYSTEM,
                                             -1, false),
              system);
    // Any storage value but 0 is the system storage.
    EXPECT_EQ(TextureManager::loadBufferSlot(px, 1, 1, ColorMode::RGBA, 32,
                                             static_cast<TextureStorage>(2), -1, false),
              system + 1);

    EXPECT_EQ(TextureManager::loadBufferSlot(px, 1, 1, ColorMode::RGBA, 32, TextureStorage::GAME,
                                             -1, true),
              0);
    EXPECT_EQ(TextureManager::loadBufferSlot(px, 1, 1, ColorMode::RGBA, 32, TextureStorage::GAME,
                                             -1, true),
              1);
    EXPECT_EQ(TextureManager::loadBufferSlot(px, 1, 1, ColorMode::RGBA, 32, TextureStorage::GAME, 5,
                                             true),
              5);
    EXPECT_EQ(TextureManager::numTextures(TextureStorage::GAME), 6);
    std::set<unsigned int> names;
    for (int i = 0; i < 6; i++)
        names.insert(TextureManager::getTextureID(i, TextureStorage::GAME));
    EXPECT_EQ(names.size(), 6u);
}

TEST_F(Textures, ReloadKeepsNameAndUnitAndShowsNewImage) {
    unsigned char a[4] = {10, 20, 30, 40}, b[8] = {50, 60, 70, 80, 90, 100, 110, 120};
    int slot = TextureManager::loadBufferSlot(a, 1, 1, ColorMode::RGBA, 32, TextureStorage::GAME,
                                              -1, false);
    unsigned int name = TextureManager::getTextureID(slot, TextureStorage::GAME);
    int unit = TextureManager::bindTexture(slot, TextureStorage::GAME);

    EXPECT_EQ(TextureManager::loadBufferSlot(b, 2, 1, ColorMode::RGBA, 32, TextureStorage::GAME,
                                             slot, false),
              slot);
    EXPECT_EQ(TextureManager::getTextureID(slot, TextureStorage::GAME), name);
    EXPECT_EQ(TextureManager::bindTexture(slot, TextureStorage::GAME), unit);
    EXPECT_EQ(texels(slot, TextureStorage::GAME), std::vector<unsigned char>(b, b + 8));
}

TEST_F(Textures, PixelLayoutsBecomeRGBA) {
    const struct {
        ColorMode mode;
        unsigned int bpp;
        std::vector<unsigned char> in;
    } table[] = {
        {ColorMode::RGB, 24, {10, 20, 30}},      {ColorMode::BGR, 24, {30, 20, 10}},
        {ColorMode::RGBA, 32, {10, 20, 30, 40}}, {ColorMode::BGRA, 32, {30, 20, 10, 40}},
        {ColorMode::ARGB, 32, {40, 10, 20, 30}},
    };
    for (const auto& row : table) {
        std::vector<unsigned char> in = row.in;
        int slot = TextureManager::loadBufferSlot(in.data(), 1, 1, row.mode, row.bpp,
                                                  TextureStorage::GAME, -1, false);
        std::vector<unsigned char> out = texels(slot, TextureStorage::GAME);
        unsigned char alpha = (row.in.size() == 3) ? 255 : 40;
        EXPECT_EQ(out, (std::vector<unsigned char>{10, 20, 30, alpha}))
            << "mode " << static_cast<int>(row.mode);
    }

    // The caller's ARGB buffer is RGBA afterwards; a null one is left alone.
    std::vector<unsigned char> argb = {40, 10, 20, 30};
    TextureManager::loadBufferSlot(argb.data(), 1, 1, ColorMode::ARGB, 32, TextureStorage::GAME, -1,
                                   false);
    EXPECT_EQ(argb, (std::vector<unsigned char>{10, 20, 30, 40}));
    int slot = TextureManager::loadBufferSlot(nullptr, 4, 4, ColorMode::ARGB, 32,
                                              TextureStorage::GAME, -1, false);
    EXPECT_EQ(textureSize(slot, TextureStorage::GAME), glm::ivec2(4, 4));
}

// Filtered uploads carry a full chain of box-filtered mipmap levels, also for
// a non-square page and an image whose size is not a power of two.
TEST_F(Textures, FilteredUploadsHaveEveryMipmapLevel) {
    std::vector<unsigned char> image = {
        0, 0,  0,  0,  4,  8,  12, 16, 100, 100, 100, 100, 200, 200, 200, 200, // row 0
        8, 16, 24, 32, 12, 24, 36, 48, 100, 100, 100, 100, 200, 200, 200, 200, // row 1
    };
    int slot = TextureManager::loadBufferSlot(image.data(), 4, 2, ColorMode::RGBA, 32,
                                              TextureStorage::GAME, -1, true);
    texels(slot, TextureStorage::GAME); // binds it
    auto level = [](int n, int w, int h) {
        std::vector<unsigned char> data(static_cast<size_t>(w) * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, n, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
        return data;
    };
    EXPECT_EQ(level(1, 2, 1), (std::vector<unsigned char>{6, 12, 18, 24, 150, 150, 150, 150}));
    EXPECT_EQ(level(2, 1, 1), (std::vector<unsigned char>{78, 81, 84, 87}));

    std::vector<unsigned char> odd(3 * 3 * 4, 90);
    slot = TextureManager::loadBufferSlot(odd.data(), 3, 3, ColorMode::RGBA, 32,
                                          TextureStorage::GAME, -1, true);
    texels(slot, TextureStorage::GAME);
    EXPECT_EQ(level(1, 1, 1), (std::vector<unsigned char>{90, 90, 90, 90}));
}

TEST_F(Textures, UnitsStartAtZeroAfterClear) {
    TextureManager::clear();
    unsigned char px[4] = {0, 0, 0, 255};
    int a = TextureManager::loadBufferSlot(px, 1, 1, ColorMode::RGBA, 32, TextureStorage::GAME, -1,
                                           false);
    int b = TextureManager::loadBufferSlot(px, 1, 1, ColorMode::RGBA, 32, TextureStorage::GAME, -1,
                                           false);
    EXPECT_EQ(TextureManager::bindTexture(a, TextureStorage::GAME), 0);
    EXPECT_EQ(TextureManager::bindTexture(b, TextureStorage::GAME), 1);
    EXPECT_EQ(TextureManager::bindTexture(a, TextureStorage::GAME), 0);
    // The system textures stay and take new units.
    EXPECT_EQ(TextureManager::bindTexture(0, TextureStorage::SYSTEM), 2);

    TextureManager::clear();
    EXPECT_EQ(TextureManager::numTextures(TextureStorage::GAME), 0);
    EXPECT_EQ(TextureManager::bindTexture(0, TextureStorage::SYSTEM), 0);
}

TEST_F(Textures, MoreTexturesThanUnitsStillBindCorrectly) {
    int limit = TextureManager::numTextureUnits();
    GLint combined = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &combined);
    EXPECT_LE(limit, 80);
    EXPECT_LE(limit, combined);

    // Far more textures than units, each bound repeatedly: never an abort, and
    // the unit handed out always holds the texture asked for.
    const int count = limit * 3;
    std::vector<int> slots;
    for (int i = 0; i < count; i++) {
        unsigned char px[4] = {static_cast<unsigned char>(i), 0, 0, 255};
        slots.push_back(TextureManager::loadBufferSlot(px, 1, 1, ColorMode::RGBA, 32,
                                                       TextureStorage::GAME, -1, false));
    }
    for (int round = 0; round < 2; round++) {
        for (int i = 0; i < count; i += (round + 1)) {
            int unit = TextureManager::bindTexture(slots[i], TextureStorage::GAME);
            ASSERT_GE(unit, 0);
            ASSERT_LT(unit, limit);
            glActiveTexture(GL_TEXTURE0 + unit);
            GLint bound = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            ASSERT_EQ(static_cast<unsigned int>(bound),
                      TextureManager::getTextureID(slots[i], TextureStorage::GAME));
        }
    }

    // A draw with a texture whose unit was taken over still shows that texture.
    ShaderBuffer vertices, uvs;
    float w = static_cast<float>(windowSize.x), h = static_cast<float>(windowSize.y);
    vertices.bufferData(
        std::vector<glm::vec2>{{0.0f, 0.0f}, {w, 0.0f}, {0.0f, h}, {w, 0.0f}, {w, h}, {0.0f, h}});
    uvs.bufferData(std::vector<glm::vec2>(6, glm::vec2(0.5f, 0.5f)));
    Shader::drawGL(vertices, uvs, glm::vec4(1.0f), slots[7], TextureStorage::GAME, GL_TRIANGLES,
                   nullptr, Shader::textShader);
    glm::vec4 c = GLTestContext::pixelTopLeft(windowSize.x / 2, windowSize.y / 2, windowSize.y);
    EXPECT_NEAR(c.r * 255.0f, 7.0f, 0.6f);
}

TEST_F(Textures, HandlesKeepTheirAddress) {
    BufferManager* three = TextureManager::getBufferManager(3, TextureStorage::SYSTEM);
    for (int i = 0; i < 200; i++)
        TextureManager::getBufferManager(i, TextureStorage::SYSTEM);
    EXPECT_EQ(TextureManager::getBufferManager(3, TextureStorage::SYSTEM), three);
    EXPECT_EQ(three->getTextureID(), 3);
    EXPECT_EQ(three->getTextureStorage(), TextureStorage::SYSTEM);

    BufferManager* game = TextureManager::getBufferManager(3, TextureStorage::GAME);
    EXPECT_NE(game, three);
    EXPECT_EQ(game->getTextureStorage(), TextureStorage::GAME);
    TextureManager::clear(); // handles outlive the level
    EXPECT_EQ(TextureManager::getBufferManager(3, TextureStorage::GAME), game);
}

TEST_F(Textures, IndexedPagesBecomeGameSlotsThroughThePalette) {
    TextureManager::clear();
    TextureManager::setPalette(1, glm::vec4(1.0f, 0.5f, 0.0f, 1.0f));
    TextureManager::setPalette(2, glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));

    std::vector<unsigned char> first = {1, 2, 2, 1}, second = {2, 2, 2, 2, 2, 2};
    TextureManager::addIndexedTexture(first.data(), 2, 2);
    TextureManager::addIndexedTexture(second.data(), 3, 2);
    first[0] = 2; // the manager keeps its own copy
    EXPECT_EQ(TextureManager::numTextures(TextureStorage::GAME), 0);

    TextureManager::prepare();
    ASSERT_EQ(TextureManager::numTextures(TextureStorage::GAME), 2);
    EXPECT_EQ(textureSize(1, TextureStorage::GAME), glm::ivec2(3, 2));
    // Each component times 255 in single precision, truncated.
    std::vector<unsigned char> a = {255, 127, 0, 255};
    std::vector<unsigned char> b = {static_cast<unsigned char>(static_cast<int>(0.1f * 255.0f)),
                                    static_cast<unsigned char>(static_cast<int>(0.2f * 255.0f)),
                                    static_cast<unsigned char>(static_cast<int>(0.3f * 255.0f)),
                                    static_cast<unsigned char>(static_cast<int>(0.4f * 255.0f))};
    std::vector<unsigned char> expected;
    for (unsigned char idx : {1, 2, 2, 1})
        expected.insert(expected.end(), (idx == 1) ? a.begin() : b.begin(),
                        (idx == 1) ? a.end() : b.end());
    EXPECT_EQ(texels(0, TextureStorage::GAME), expected);

    TextureManager::prepare(); // nothing queued any more
    EXPECT_EQ(TextureManager::numTextures(TextureStorage::GAME), 2);
}

// ---------------------------------------------------------------------------
// Image files.

TEST_F(Textures, ImageFilesLoadOrFailWithTheirCode) {
    TempDir dir;
    writePNG(dir.file("rgb.png"), 5, 3, 3);
    writePNG(dir.file("rgba.png"), 4, 2, 4);
    writePNG(dir.file("grey.png"), 2, 2, 1);
    writePNG(dir.file("greyalpha.png"), 2, 2, 2);
    writeTGA(dir.file("pic.tga"), 6, 5, 3);
    std::vector<unsigned char> bmp = plainPixels(3, 3, 3);
    ASSERT_NE(stbi_write_bmp(dir.file("pic.bmp").c_str(), 3, 3, 3, bmp.data()), 0);
    ASSERT_NE(stbi_write_jpg(dir.file("pic.jpg").c_str(), 3, 3, 3, bmp.data(), 90), 0);
    writeBytes(dir.file("pic.pcx"), pcxBytes(640, 480));
    writeBytes(dir.file("upper.PCX"), pcxBytes(3, 2));
    writeBytes(dir.file("badversion.pcx"), pcxBytes(3, 2, 6));
    std::vector<unsigned char> truncated = pcxBytes(16, 16);
    truncated.resize(128 + 100);
    writeBytes(dir.file("truncated.pcx"), truncated);
    writeBytes(dir.file("broken.png"), {0x89, 'P', 'N', 'G', 1, 2, 3});
    // The name decides the path: a PNG (of more than a PCX header's size) named .PCX.
    std::vector<unsigned char> noise(32 * 32 * 3);
    for (size_t i = 0; i < noise.size(); i++)
        noise[i] = static_cast<unsigned char>((i * 7919) % 251);
    ASSERT_NE(stbi_write_png(dir.file("png.PCX").c_str(), 32, 32, 3, noise.data(), 32 * 3), 0);
    // A TGA header claiming 60000 x 60000 pixels, and no pixel data.
    writeBytes(dir.file("huge.tga"),
               {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x60, 0xEA, 0x60, 0xEA, 24, 0});
    // Within GL's limit but not the memory budget: 4097 x 4097 pixels, and a
    // PCX that would be enlarged to 8192 x 8192 from half a megabyte.
    writeBytes(dir.file("budget.tga"),
               {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x10, 0x01, 0x10, 24, 0});
    writeBytes(dir.file("runs.pcx"), pcxRuns(4097));
    writeBytes(dir.file("scans.PCX"), progressiveJpeg({inputLimits::jpegScans + 1, 4096}));
    // Named pipes never deliver a picture; opening one the usual way waits for
    // a writer forever.
    ASSERT_EQ(mkfifo(dir.file("fifo.png").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(dir.file("fifo.pcx").c_str(), 0600), 0);

    const struct {
        const char* file;
        int result; // 1: a new slot
        glm::ivec2 size;
        const char* message;
    } table[] = {
        {"rgb.png", 1, {5, 3}, nullptr},
        {"rgba.png", 1, {4, 2}, nullptr},
        {"pic.tga", 1, {6, 5}, nullptr},
        {"pic.bmp", 1, {3, 3}, nullptr},
        {"pic.jpg", 1, {3, 3}, nullptr},
        {"pic.pcx", 1, {1024, 512}, nullptr},
        {"upper.PCX", 1, {4, 2}, nullptr},
        {"grey.png", -2, {}, "\" has unsupported format (1)!"},
        {"greyalpha.png", -2, {}, "\" has unsupported format (2)!"},
        {"missing.png", -1, {}, "Can't load image \""},
        {"broken.png", -1, {}, "Can't load image \""},
        {"huge.tga", -1, {}, "\" is too large (60000x60000)!"},
        {"budget.tga", -1, {}, "\" is too large (4097x4097)!"},
        {"runs.pcx", -5, {}, "\" is too large (4097x4097)!"},
        {"png.PCX", -4, {}, "Magic number at file start is wrong"},
        {"badversion.pcx", -4, {}, "Unknown PCX file format version (6)"},
        {"truncated.pcx", -5, {}, "Could not read data"},
        {"fifo.png", -1, {}, "fifo.png\": not a regular file"},
        {"fifo.pcx", -4, {}, "fifo.pcx\": not a regular file"},
        // The PCX reader reads no JPEG, so it counts no scans.
        {"scans.PCX", -4, {}, "Magic number at file start is wrong (255 != 0x0A)"},
    };
    for (const auto& row : table) {
        LogCapture log;
        int before = TextureManager::numTextures(TextureStorage::SYSTEM);
        int slot = TextureManager::loadImage(dir.file(row.file), TextureStorage::SYSTEM, -1);
        if (row.result == 1) {
            EXPECT_EQ(slot, before) << row.file << "\n" << log.text();
            EXPECT_EQ(textureSize(slot, TextureStorage::SYSTEM), row.size) << row.file;
        } else {
            EXPECT_EQ(slot, row.result) << row.file << "\n" << log.text();
            EXPECT_EQ(TextureManager::numTextures(TextureStorage::SYSTEM), before) << row.file;
            EXPECT_TRUE(log.contains(row.message, LOG_ERROR)) << row.file << "\n" << log.text();
            // The decoder's lines name no file; the loader adds one that does
            // (its own size check names the file already).
            bool decoderRefused = std::string(row.message).find("too large") == std::string::npos;
            if (((row.result == -4) || (row.result == -5)) && decoderRefused) {
                EXPECT_TRUE(
                    log.containsExact("Can't load PCX picture \"" + dir.file(row.file) + "\"!"))
                    << row.file << "\n"
                    << log.text();
            }
        }
    }

    // The PCX palette reaches the texture.
    int slot = TextureManager::loadImage(dir.file("upper.PCX"), TextureStorage::GAME, -1);
    std::vector<unsigned char> px = texels(slot, TextureStorage::GAME);
    EXPECT_EQ(std::vector<unsigned char>(px.begin(), px.begin() + 3),
              (std::vector<unsigned char>{10, 20, 30}));
}

// The limits of inputLimits.h at their figure and one past, checked by
// content before anything is decoded, whatever the file's name.
TEST_F(Textures, PicturesPastTheirLimitsAreRefusedBeforeDecoding) {
    const uint64_t limit = inputLimits::pictureFileBytes;
    TempDir dir;
    // Scans times pixels: a small picture of cheap scans at the figure, the
    // same with one scan more, and the largest picture one scan past its
    // share.
    const uint32_t smallSide = 256, smallPixels = smallSide * smallSide;
    const uint32_t smallScans = uint32_t(inputLimits::jpegScanPixels / smallPixels);
    writeBytes(dir.file("scans.png"),
               progressiveJpeg({smallScans, smallSide, LaterScans::dcRefinements}));
    writeBytes(dir.file("more-scans.png"),
               progressiveJpeg({smallScans + 1, smallSide, LaterScans::dcRefinements}));
    writeBytes(dir.file("largest-more-scans.jpg"),
               progressiveJpeg({inputLimits::jpegScans + 1, 4096}));
    // A small picture and then holes up to the size given.
    writePNG(dir.file("at.png"), 5, 3, 3);
    fs::copy_file(dir.file("at.png"), dir.file("past.png"));
    fs::copy_file(dir.file("at.png"), dir.file("far.png"));
    writeBytes(dir.file("past.pcx"), pcxBytes(3, 2));
    fs::resize_file(dir.file("at.png"), limit);
    fs::resize_file(dir.file("past.png"), limit + 1);
    fs::resize_file(dir.file("past.pcx"), limit + 1);
    fs::resize_file(dir.file("far.png"), uint64_t(1) << 40);
    // The largest picture with alpha, stored plainly (4 bytes a pixel and the
    // header): its pixels are holes, read as zeros.
    writeBytes(dir.file("alpha.tga"),
               {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x10, 0x00, 0x10, 32, 0x28});
    fs::resize_file(dir.file("alpha.tga"), 18 + uint64_t(4096) * 4096 * 4);
    // A chunk that claims 2 GB: the decoder would take a block of that size
    // before reading it.
    std::vector<unsigned char> claims = {
        0x89, 'P', 'N', 'G',  '\r', '\n', 0x1A, '\n', 0,   0,   0,   13,   'I', 'H', 'D',
        'R',  0,   0,   0,    16,   0,    0,    0,    16,  8,   2,   0,    0,   0,   0,
        0,    0,   0,   0x7F, 0xFF, 0xFF, 0xF0, 'I',  'D', 'A', 'T', 0x78, 0x01};
    writeBytes(dir.file("claims.png"), claims);

    auto tooLarge = [&dir](const char* file, uint64_t size) {
        return "Picture \"" + dir.file(file) + "\" is " + std::to_string(size) +
               " bytes long, past the " + std::to_string(inputLimits::pictureFileBytes) +
               " bytes it may have!";
    };
    auto tooManyScans = [&dir](const char* file, uint32_t scans, uint64_t pixels) {
        return "JPEG picture \"" + dir.file(file) + "\" has " + std::to_string(scans) +
               " scans of " + std::to_string(pixels) + " pixels, past the " +
               std::to_string(inputLimits::jpegScanPixels) + " scan pixels it may have!";
    };
    const struct {
        const char* file;
        int result; // 1: a new slot
        std::string message;
        glm::ivec2 size;
    } table[] = {
        {"scans.png", 1, "", {smallSide, smallSide}},
        {"more-scans.png", -8, tooManyScans("more-scans.png", smallScans + 1, smallPixels), {}},
        {"largest-more-scans.jpg",
         -8,
         tooManyScans("largest-more-scans.jpg", inputLimits::jpegScans + 1, 4096 * 4096),
         {}},
        {"at.png", 1, "", {5, 3}},
        {"past.png", -7, tooLarge("past.png", limit + 1), {}},
        {"far.png", -7, tooLarge("far.png", uint64_t(1) << 40), {}},
        {"past.pcx", -5, tooLarge("past.pcx", limit + 1), {}},
        {"alpha.tga", 1, "", {4096, 4096}},
        {"claims.png",
         -9,
         "Picture \"" + dir.file("claims.png") + "\" needs a block of 2147483632 bytes to " +
             "decode, past the " + std::to_string(inputLimits::pictureDecodeBlockBytes) +
             " bytes a block may have!",
         {}},
    };
    for (const auto& row : table) {
        LogCapture log;
        int before = TextureManager::numTextures(TextureStorage::SYSTEM);
        int slot = TextureManager::loadImage(dir.file(row.file), TextureStorage::SYSTEM, -1);
        if (row.result == 1) {
            EXPECT_EQ(slot, before) << row.file << "\n" << log.text();
            EXPECT_EQ(textureSize(slot, TextureStorage::SYSTEM), row.size) << row.file;
        } else {
            EXPECT_EQ(slot, row.result) << row.file << "\n" << log.text();
            // The one line that says why, and no other.
            EXPECT_TRUE(log.containsExact(row.message)) << row.file << "\n" << log.text();
            EXPECT_EQ(log.entries(LOG_ERROR).size(), 1u) << row.file << "\n" << log.text();
            EXPECT_EQ(TextureManager::numTextures(TextureStorage::SYSTEM), before) << row.file;
            // Loaded again (the splash and the menu may both load it): the
            // same code, and the line is not written twice.
            LogCapture again;
            EXPECT_EQ(TextureManager::loadImage(dir.file(row.file), TextureStorage::SYSTEM, -1),
                      row.result)
                << row.file;
            EXPECT_EQ(again.size(), 0u) << row.file << "\n" << again.text();
        }
        TextureManager::clear();
    }
    // Once the file changes, it is read again.
    fs::resize_file(dir.file("past.png"), limit);
    EXPECT_GE(TextureManager::loadImage(dir.file("past.png"), TextureStorage::SYSTEM, -1), 0);
}

// Pictures loaded together cost what one picture at its figures costs: each
// its largest share of a figure, refused unread past what is left, charged
// once decoded, whether it loads or not.
TEST_F(Textures, PicturesLoadedTogetherCostOnePicturesWorth) {
    const uint64_t half = inputLimits::pictureFileBytes / 2;
    TempDir dir;
    // Small pictures made longer by holes: they cost their file's share.
    auto longer = [&dir](const char* name, uint64_t length) {
        writePNG(dir.file(name), 5, 3, 3);
        fs::resize_file(dir.file(name), length);
    };
    longer("half.png", half);
    longer("other-half.png", half);
    longer("past-half.png", half + 1);
    longer("most.png", inputLimits::pictureFileBytes / 10 * 9);
    writeBytes(dir.file("past-half.pcx"), pcxBytes(3, 2));
    fs::resize_file(dir.file("past-half.pcx"), half + 1);
    writePNG(dir.file("small.png"), 5, 3, 3);
    // Its stream inflates to 30 MB: its decoder's block, doubled up to that,
    // is its cost.
    writeBytes(dir.file("inflating.png"), zeroPng({8, 8, 4, 30 << 20}));
    // Refused for a block of 2 GB: the whole worth, though nothing loads.
    writeBytes(dir.file("claims.png"),
               {0x89, 'P', 'N', 'G',  '\r', '\n', 0x1A, '\n', 0,   0,   0,   13,   'I', 'H', 'D',
                'R',  0,   0,   0,    16,   0,    0,    0,    16,  8,   2,   0,    0,   0,   0,
                0,    0,   0,   0x7F, 0xFF, 0xFF, 0xF0, 'I',  'D', 'A', 'T', 0x78, 0x01});

    auto refusal = [&dir](const char* file, const char* cost, const char* left) {
        return "Picture \"" + dir.file(file) + "\" would cost " + cost +
               " of a picture at its figures, past the " + left +
               " the pictures loaded with it have left!";
    };
    struct Load {
        const char* file;
        int result; // 1: a new slot
        std::string refusal = "";
    };
    const std::vector<std::vector<Load>> table = {
        {{"half.png", 1}, {"other-half.png", 1}},
        {{"half.png", 1}, {"past-half.png", -10, refusal("past-half.png", "50.0001%", "50%")}},
        // The PCX path gives its own code, and no line of its own.
        {{"half.png", 1}, {"past-half.pcx", -5, refusal("past-half.pcx", "50.0001%", "50%")}},
        {{"inflating.png", 1}, {"most.png", -10, refusal("most.png", "90%", "87.2093%")}},
        {{"claims.png", -9}, {"small.png", -10, refusal("small.png", "0.0001%", "0%")}},
    };
    for (const auto& loads : table) {
        PictureBudget together;
        for (const Load& load : loads) {
            LogCapture log;
            int before = TextureManager::numTextures(TextureStorage::SYSTEM);
            int slot = TextureManager::loadImage(dir.file(load.file), TextureStorage::SYSTEM, -1,
                                                 &together);
            EXPECT_EQ(slot, (load.result == 1) ? before : load.result) << load.file << "\n"
                                                                       << log.text();
            if (!load.refusal.empty()) {
                EXPECT_TRUE(log.containsExact(load.refusal)) << log.text();
                EXPECT_EQ(log.size(), 1u) << log.text();
                // Alone, or later with other pictures, it loads: the refusal
                // is not kept.
                EXPECT_EQ(
                    TextureManager::loadImage(dir.file(load.file), TextureStorage::SYSTEM, -1),
                    before)
                    << load.file;
            }
        }
        TextureManager::clear();
    }
}

TEST_F(Textures, FailedLoadLeavesTheSlotAlone) {
    TempDir dir;
    writePNG(dir.file("a.png"), 8, 4, 3);
    ASSERT_EQ(TextureManager::loadImage(dir.file("a.png"), TextureStorage::SYSTEM, 1), 1);
    EXPECT_EQ(textureSize(1, TextureStorage::SYSTEM), glm::ivec2(8, 4));
    EXPECT_EQ(TextureManager::loadImage(dir.file("none.png"), TextureStorage::SYSTEM, 1), -1);
    EXPECT_EQ(textureSize(1, TextureStorage::SYSTEM), glm::ivec2(8, 4));
}

TEST_F(Textures, SplashIsChosenFromThePakFolderOrFallsBack) {
    // Sizes tell the pictures apart: pak pictures 2 wide, the fallback 7 wide.
    const struct {
        const char* name;
        std::vector<const char*> pak; // "good:<path>" or "bad:<path>" (a bad .pcx is too large)
        bool fallback;
        int result;
        std::set<int> widths;
    } table[] = {
        {"one picture, deep down", {"good:a/b/only.png"}, true, 0, {2}},
        {"several pictures", {"good:x.pcx", "good:y/y.tga", "good:Z.PNG"}, true, 0, {2, 4}},
        {"no picture", {"bad:readme.txt"}, true, 0, {7}},
        {"no picture, no fallback", {}, false, -2, {}},
        {"broken picture", {"bad:broken.png"}, true, 0, {7}},
        {"broken picture, no fallback", {"bad:broken.jpg"}, false, -3, {}},
        {"picture beyond the budget", {"bad:huge.pcx"}, true, 0, {7}},
        {"a named pipe called like a picture", {"fifo:sub/TITLE.PCX"}, true, 0, {7}},
    };

    for (const auto& row : table) {
        TempDir pak, data;
        for (const char* entry : row.pak) {
            std::string item(entry);
            bool good = item.rfind("good:", 0) == 0;
            std::string path = pak.file(item.substr(item.find(':') + 1));
            fs::create_directories(fs::path(path).parent_path());
            if (item.rfind("fifo:", 0) == 0)
                ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
            else if (!good && (path.substr(path.size() - 4) == ".pcx"))
                writeBytes(path, pcxRuns(4097)); // sound, but too large to upload
            else if (!good)
                writeBytes(path, {1, 2, 3, 4});
            else if (path.size() > 4 && path.substr(path.size() - 4) == ".pcx")
                writeBytes(path, pcxBytes(3, 2)); // enlarged to 4 x 2
            else if (path.substr(path.size() - 4) == ".tga")
                writeTGA(path, 2, 2, 4);
            else
                writePNG(path, 2, 3, 3);
        }
        if (row.fallback)
            writeTGA(data.file("splash.tga"), 7, 1, 3);
        RunTime::setPakDir(pak.path);
        RunTime::setDataDir(data.path);

        // A known image first, so a load that did not happen shows.
        unsigned char px[4] = {0, 0, 0, 0};
        TextureManager::loadBufferSlot(px, 1, 1, ColorMode::RGBA, 32, TextureStorage::SYSTEM, 1,
                                       false);

        LogCapture log;
        int before = TextureManager::numTextures(TextureStorage::SYSTEM);
        EXPECT_EQ(TextureManager::initializeSplash(), row.result) << row.name << "\n" << log.text();
        EXPECT_EQ(TextureManager::numTextures(TextureStorage::SYSTEM), before) << row.name;
        int width = textureSize(1, TextureStorage::SYSTEM).x;
        if (row.result == 0)
            EXPECT_TRUE(row.widths.count(width)) << row.name << ": width " << width;
        else
            EXPECT_EQ(width, 1) << row.name;
    }
}

// The shipped picture, as the program shows it when the pak folder holds none:
// dark at the top, lighter at the bottom, the title's first letter at the left
// of its upper half. A header whose origin does not match its rows turns it
// upside down.
// At start-up the splash and the menu's title pictures cost together what one
// picture does: the splash is chosen first, the menu has what it left; a new
// search later has a worth of its own.
TEST_F(Textures, StartUpPicturesShareOnePicturesWorth) {
    TempDir pak;
    ASSERT_TRUE(
        ScriptWriter::withLevels({{"Level", "LEVEL.TR2"}}).writeFile(pak.file("TOMBPC.DAT")));
    writePNG(pak.file("TITLE.PNG"), 5, 3, 3);
    fs::resize_file(pak.file("TITLE.PNG"), inputLimits::pictureFileBytes / 10 * 6);
    RunTime::setPakDir(pak.path);

    PictureBudget start;
    ASSERT_EQ(0, loadSplashPicture({}, &start));
    EXPECT_EQ(textureSize(1, TextureStorage::SYSTEM), glm::ivec2(5, 3));
    const int before = TextureManager::numTextures(TextureStorage::SYSTEM);
    LogCapture log;
    ASSERT_EQ(0, Menu::initialize(&start));
    EXPECT_EQ(TextureManager::numTextures(TextureStorage::SYSTEM), before) << log.text();
    EXPECT_TRUE(log.containsExact("Picture \"" + pak.file("TITLE.PNG") +
                                  "\" would cost 60% of a picture at its figures, past the 40% "
                                  "the pictures loaded with it have left!"))
        << log.text();
    ASSERT_EQ(0, Menu::initialize());
    EXPECT_EQ(TextureManager::numTextures(TextureStorage::SYSTEM), before + 1) << log.text();
    Menu::shutdown();
}

TEST_F(Textures, ShippedSplashIsUpright) {
    TempDir pak;
    RunTime::setPakDir(pak.path);
    RunTime::setDataDir(std::string(QUILLMOOR_SOURCE_DIR) + "/data");
    LogCapture log;
    ASSERT_EQ(TextureManager::initializeSplash(), 0) << log.text();

    const glm::ivec2 size = textureSize(1, TextureStorage::SYSTEM);
    ASSERT_EQ(size, glm::ivec2(512, 288));
    const std::vector<unsigned char> px = texels(1, TextureStorage::SYSTEM);
    // Texel rows from the top of the picture, as drawn on screen.
    auto brightness = [&](int x, int y) {
        const unsigned char* p = &px[(static_cast<size_t>(y) * size.x + x) * 4];
        return p[0] + p[1] + p[2];
    };
    EXPECT_LT(brightness(0, 0), 100) << "top row";
    EXPECT_GT(brightness(0, size.y - 1), 200) << "bottom row";
    EXPECT_GT(brightness(110, 120), 600) << "the title's Q";
    EXPECT_LT(brightness(110, size.y - 1 - 120), 300) << "below the subtitle";
}

// A splash picture that cannot be used never stops a start: the shipped
// picture takes its place, or a plain colour when none is shipped, with a
// warning either way.
TEST_F(Textures, AnUnusableSplashGivesWayToTheShippedOne) {
    const std::string shipped = std::string(QUILLMOOR_SOURCE_DIR) + "/data";
    const struct {
        const char* name;
        const char* splash; // "empty", "damaged", "folder"
        std::vector<std::string> shippedFolders;
        glm::ivec2 size;
        const char* warning;
    } table[] = {
        {"empty copy", "empty", {"/nonexistent", shipped}, {512, 288}, "showing \""},
        {"damaged", "damaged", {shipped}, {512, 288}, "showing \""},
        {"folder", "folder", {shipped}, {512, 288}, "showing \""},
        {"nothing shipped", "empty", {}, {32, 32}, "showing a plain colour"},
    };
    for (const auto& row : table) {
        TempDir pak, data;
        std::string splash = data.file("splash.tga");
        if (std::string(row.splash) == "folder")
            fs::create_directories(splash);
        else
            writeBytes(splash, (std::string(row.splash) == "damaged")
                                   ? std::vector<unsigned char>{1, 2, 3, 4}
                                   : std::vector<unsigned char>{});
        RunTime::setPakDir(pak.path);
        RunTime::setDataDir(data.path);

        LogCapture log;
        EXPECT_EQ(0, loadSplashPicture(row.shippedFolders)) << row.name << "\n" << log.text();
        EXPECT_EQ(row.size, textureSize(1, TextureStorage::SYSTEM)) << row.name;
        EXPECT_TRUE(
            log.contains("No usable splash picture; " + std::string(row.warning), LOG_WARNING))
            << row.name << "\n"
            << log.text();
    }
}
