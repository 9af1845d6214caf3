// What TR1 levels do differently: 8-bit pages through a palette of 6-bit
// colours, and the palette's place, which the file name's ".tub" ending
// chooses unless the file itself shows the other layout.

#include <string>

#include <gtest/gtest.h>

#include "Game.h"
#include "TextureManager.h"
#include "World.h"
#include "loader/LoaderTR1.h"
#include "support/GLTestContext.h"
#include "support/LevelWriterFiles.h"
#include "support/LogCapture.h"

namespace {

class Tr1 : public ::testing::Test {
protected:
    void SetUp() override {
        QUILLMOOR_REQUIRE_GL();
        Game::destroy();
    }
    void TearDown() override { Game::destroy(); }
};

TEST_F(Tr1, PaletteIsFoundWhereverTheFileKeepsIt) {
    struct Case {
        bool paletteAfterSprites;
        const char* name;
        bool detected;      // "Unfinished Business" by the name
        const char* layout; // the line when the file contradicts the name
    };
    const Case cases[] = {
        {false, "level1.phd", false, nullptr},
        {true, "LEVEL1.TUB", true, nullptr},
        {true, "level1.Tub", true, nullptr},
        {false, "level1.tub.phd", false, nullptr},
        // The PC demo's case: a ".PHD" level with the palette after the sprites.
        {true, "LEVEL2_DEMO.PHD", false, "LoaderTR1: Palette found after the sprites"},
        // A standard level renamed ".tub".
        {false, "renamed.tub", true, "LoaderTR1: Palette found after the items"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        LevelDescription d = smallLevel(LevelGame::TR1);
        d.paletteAfterSprites = c.paletteAfterSprites;
        d.palette[200] = {63, 32, 0};
        std::string path = writeTestLevel(d, c.name);

        LogCapture log;
        ASSERT_EQ(Game::loadLevel(path), 0) << log.text();
        EXPECT_EQ(log.containsExact("LoaderTR1: Detected Unfinished Business level!"), c.detected);
        if (c.layout != nullptr) {
            EXPECT_TRUE(log.contains(c.layout, LOG_INFO)) << log.text();
        } else {
            EXPECT_FALSE(log.contains("LoaderTR1: Palette found")) << log.text();
        }

        // 6-bit values times 4, kept to 8 bits.
        EXPECT_EQ(TextureManager::getPalette(200), glm::vec4(252 / 255.0f, 128 / 255.0f, 0, 1));
        EXPECT_EQ(TextureManager::getPalette(255), glm::vec4(252 / 255.0f, 252 / 255.0f, 0, 1));
        // The 8-bit pages became game textures once the palette was known.
        EXPECT_EQ(TextureManager::numTextures(TextureStorage::GAME), 1);
        Game::destroy();
    }
}

TEST_F(Tr1, PaletteValuesPastSixBitsWrap) {
    LevelDescription d;
    d.game = LevelGame::TR1;
    d.palette = {{64, 65, 255}};
    ASSERT_EQ(readLevel(writeTestLevel(d)), 0);
    // 64 x 4 = 256 keeps 0, 65 x 4 keeps 4, 255 x 4 keeps 252.
    EXPECT_EQ(TextureManager::getPalette(0), glm::vec4(0, 4 / 255.0f, 252 / 255.0f, 1));
}

TEST_F(Tr1, EightBitPagesAreQueuedUntilThePaletteIsKnown) {
    LevelDescription d;
    d.game = LevelGame::TR1;
    d.texturePages = 2;
    LogCapture log;
    ASSERT_EQ(readLevel(writeTestLevel(d)), 0);
    EXPECT_TRUE(log.containsExact("LoaderTR1: Found 2 Textures!"));
    EXPECT_EQ(TextureManager::numTextures(TextureStorage::GAME), 0);
    TextureManager::prepare();
    EXPECT_EQ(TextureManager::numTextures(TextureStorage::GAME), 2);
}

} // namespace
