// The three real levels in the test data folder: each must load, hold what
// its summary lines report, name Lara and prepare every room, mesh and
// texture. Timings are printed for the record; speed goals live in benchmarks.

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "Entity.h"
#include "Game.h"
#include "Mesh.h"
#include "Room.h"
#include "SkeletalModel.h"
#include "SoundManager.h"
#include "Sprite.h"
#include "StaticMesh.h"
#include "TextureManager.h"
#include "World.h"
#include "loader/Loader.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"
#include "support/TestData.h"
#include "system/Sound.h"

namespace {

struct RealLevel {
    const char* path;
    LevelVersion version;
    // What the file holds.
    unsigned long rooms, meshes, models, staticMeshes;
    int tiles;
    unsigned long sprites, sequences, items, soundSources, soundDetails, sampleIndices;
    int buffers, animatedTextures, pages;
    std::string paletteLine; // TR1: the layout found, when the name's rule does not fit
};

class RealLevelTest : public ::testing::TestWithParam<RealLevel> {};

TEST_P(RealLevelTest, LoadsPreparesAndFindsLara) {
    const RealLevel& l = GetParam();
    QUILLMOOR_REQUIRE_TEST_DATA(path, l.path);
    QUILLMOOR_REQUIRE_GL();
    bool audio = (Sound::initialize() == 0);

    EXPECT_EQ(Loader::checkFile(path), l.version);

    // The reader alone, then the whole load with its preparation.
    auto start = std::chrono::steady_clock::now();
    {
        auto loader = Loader::createLoader(path);
        ASSERT_NE(loader, nullptr);
        EXPECT_EQ(loader->load(path), Loader::loadOk);
    }
    auto readMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
    Game::destroy();

    LogCapture log;
    start = std::chrono::steady_clock::now();
    int result = Game::loadLevel(path);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
    ASSERT_EQ(result, 0) << log.text();
    std::cout << l.path << ": read in " << readMs << " ms, loaded and prepared in " << ms
              << " ms\n";

    EXPECT_TRUE(Game::isLoaded());
    EXPECT_FALSE(log.contains("Can't find Lara entity in level?!")) << log.text();
    EXPECT_EQ(Game::getLara()->getID(), 0);

    World& w = getWorld();
    EXPECT_EQ(w.sizeRoom(), l.rooms);
    EXPECT_EQ(w.sizeMesh(), l.meshes);
    EXPECT_EQ(w.sizeSkeletalModel(), l.models);
    EXPECT_EQ(w.sizeStaticMesh(), l.staticMeshes);
    EXPECT_EQ(TextureManager::numTiles(), l.tiles);
    EXPECT_EQ(w.sizeSprite(), l.sprites);
    EXPECT_EQ(w.sizeSpriteSequence(), l.sequences);
    EXPECT_EQ(w.sizeEntity(), l.items);
    EXPECT_EQ(SoundManager::sizeSoundSources(), l.soundSources);
    EXPECT_EQ(SoundManager::sizeSoundDetails(), l.soundDetails);
    EXPECT_EQ(SoundManager::sizeSampleIndices(), l.sampleIndices);
    EXPECT_EQ(Sound::numBuffers(), audio ? l.buffers : 0);
    EXPECT_EQ(TextureManager::numAnimatedTiles(), l.animatedTextures);
    EXPECT_EQ(TextureManager::numTextures(TextureStorage::GAME), l.pages);
    EXPECT_TRUE(log.contains("Found " + std::to_string(l.rooms) + " Rooms!", LOG_INFO));
    EXPECT_TRUE(log.contains("Found " + std::to_string(l.items) + " Items!", LOG_INFO));
    if (!l.paletteLine.empty()) {
        EXPECT_TRUE(log.contains(l.paletteLine, LOG_INFO)) << log.text();
    }

    // Nothing but the emitters without samples (no MAIN.SFX in the test data)
    // may complain.
    for (auto& e : log.entries(LOG_ERROR))
        EXPECT_NE(e.text.find("Invalid SoundSource ID"), std::string::npos) << e.text;

    // Every prepared room and mesh draws only pages that exist.
    int pages = TextureManager::numTextures(TextureStorage::GAME);
    for (unsigned long i = 0; i < w.sizeRoom(); i++)
        for (auto page : w.getRoom(i)->getRoomMesh().getFaceTextures())
            ASSERT_LT(int(page), pages) << "room " << i;
    for (unsigned long i = 0; i < w.sizeMesh(); i++)
        for (auto page : w.getMesh(i)->getFaceTextures())
            ASSERT_LT(int(page), pages) << "mesh " << i;

    Game::destroy();
    EXPECT_EQ(w.sizeRoom(), 0u);
    EXPECT_EQ(TextureManager::numTiles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, RealLevelTest,
                         ::testing::Values(
                             // The PC demo level is ".PHD" but keeps its palette after the sprites.
                             RealLevel{"tr1/LEVEL2_DEMO.PHD", VersionTR1, 94, 227, 49, 10, 950, 169,
                                       33, 93, 0, 77, 90, 90, 1, 13,
                                       "LoaderTR1: Palette found after the sprites"},
                             RealLevel{"tr2/WALL.TR2", VersionTR2, 84, 373, 68, 9, 1357, 183, 32,
                                       106, 1, 118, 137, 0, 1, 11, ""},
                             // Two of its 95 moveables have no frame data and get no model.
                             RealLevel{"tr3/JUNGLE.TR2", VersionTR3, 165, 373, 93, 17, 2462, 147, 6,
                                       142, 10, 106, 128, 0, 16, 11, ""}));

} // namespace
