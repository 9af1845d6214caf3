// Synthetic levels of the three games, written byte by byte: the smallest
// valid file and its log, and a small level whose every section must land in
// the world, the texture manager and the sound manager as the file says.

#include <string>
#include <vector>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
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
#include "system/Sound.h"
#include "loader/Loader.h"
#include "support/GLTestContext.h"
#include "support/LevelWriterFiles.h"
#include "support/LogCapture.h"
#include "support/TestHelpers.h"

namespace {

// Every test needs a GL context and a working sound device. Game::destroy in both SetUp and
// TearDown makes each level load into an empty world and empty managers.
class Levels : public ::testing::TestWithParam<LevelGame> {
protected:
    void SetUp() override {
        QUILLMOOR_REQUIRE_GL();
        ASSERT_EQ(Sound::initialize(), 0) << "no audio device (ALSOFT_DRIVERS=null?)";
        Game::destroy();
    }
    void TearDown() override { Game::destroy(); }
};

// Keeps the info-level texts in the order they were logged, so whole sequences can be compared
// with EXPECT_EQ.
std::vector<std::string> infoLines(const LogCapture& log) {
    std::vector<std::string> lines;
    for (auto& e : log.entries(LOG_INFO))
        lines.push_back(e.text);
    return lines;
}

// Each empty section must be reported once, in file order and under the prefix of the reader that
// owns it. The ordered list shows which sections the TR1 reader handles itself and where TR3 reads
// Textiles, later than the other two games.
TEST_P(Levels, SmallestFileLoadsAndSaysEverySectionIsEmpty) {
    LevelGame game = GetParam();
    LevelDescription d;
    d.game = game;
    std::string path = writeTestLevel(d);

    LogCapture log;
    ASSERT_EQ(readLevel(path), Loader::loadOk) << log.text();

    // The TR1 reader logs some sections under its own prefix, while TR2 and TR3 share the TR2
    // reader's prefix for all of them.
    const char* own = (game == LevelGame::TR1) ? "LoaderTR1: " : "LoaderTR2: ";
    std::vector<std::string> expected = {
        std::string(own) + "No Textures in this level?!",
        "LoaderTR2: No Rooms in this Level?!",
        "LoaderTR2: No FloorData in this level?!",
        "LoaderTR2: No Meshes in this level?!",
        "LoaderTR2: No Animations in this level?!",
        "LoaderTR2: No StateChanges in this level?!",
        "LoaderTR2: No AnimationDispatches in this level?!",
        "LoaderTR2: No AnimationCommands in this level?!",
        "LoaderTR2: No MeshTrees in this level?!",
        "LoaderTR2: No Frames in this level?!",
        "LoaderTR2: No Moveables in this level?!",
        "LoaderTR2: No StaticMeshes in this level?!",
    };
    if (game != LevelGame::TR3)
        expected.push_back("LoaderTR2: No Textiles in this level?!");
    expected.push_back("LoaderTR2: No Sprites in this level?!");
    expected.push_back("LoaderTR2: No SoundSources in this level?!");
    expected.push_back(std::string(own) + "No NPC NavigationHints in this level?!");
    expected.push_back("LoaderTR2: No Animated Textures in this level?!");
    if (game == LevelGame::TR3)
        expected.push_back("LoaderTR2: No Textiles in this level?!");
    expected.push_back(std::string(own) + "No Items in this level?!");
    expected.push_back("LoaderTR2: No SoundDetails in this level?!");
    // TR1 reports its in-level samples. TR2 and TR3 report sample indices and then fail to find
    // MAIN.SFX in the test level directory, which is logged as info and not as an error.
    if (game == LevelGame::TR1) {
        expected.push_back("LoaderTR1: No SoundSamples in this level?!");
    } else {
        expected.push_back("LoaderTR2: No SampleIndices in this level?!");
        expected.push_back("LoaderTR2: Can't open \"" + testLevelDir() + "/MAIN.SFX\"!");
    }
    EXPECT_EQ(infoLines(log), expected);
    EXPECT_TRUE(log.entries(LOG_DEBUG).empty()) << log.text();
    EXPECT_TRUE(log.entries(LOG_ERROR).empty()) << log.text();

    World& w = getWorld();
    EXPECT_EQ(w.sizeRoom() + w.sizeMesh() + w.sizeEntity() + w.sizeSprite(), 0u);
    // The sound map has a fixed size per game even when the level has no sound data: 256 entries
    // for TR1 and 370 for the others.
    EXPECT_EQ(SoundManager::sizeSoundMap(), (game == LevelGame::TR1) ? 256u : 370u);
}

// Compares each component with float tolerance and labels any failure with what.
void expectVec(glm::vec3 a, glm::vec3 b, const char* what) {
    EXPECT_FLOAT_EQ(a.x, b.x) << what;
    EXPECT_FLOAT_EQ(a.y, b.y) << what;
    EXPECT_FLOAT_EQ(a.z, b.z) << what;
}

TEST_P(Levels, SmallLevelLandsWhereTheFileSaysItShould) {
    LevelGame game = GetParam();
    LevelDescription d = smallLevel(game);
    // TR3 drops bit 15 of room face texture words.
    if (game == LevelGame::TR3)
        d.rooms[0].faces[1].texture = 0x8001;
    std::string path = writeTestLevel(d);

    LogCapture log;
    ASSERT_EQ(readLevel(path), Loader::loadOk) << log.text();
    EXPECT_TRUE(log.entries(LOG_DEBUG).empty()) << log.text();
    World& w = getWorld();

    // Rooms: position, absolute box, portals as read, faces, sprites, models.
    ASSERT_EQ(w.sizeRoom(), 2u);
    Room& r0 = *w.getRoom(0);
    Room& r1 = *w.getRoom(1);
    expectVec(r1.getPosition(), glm::vec3(1024, 0, 0), "room 1 position");
    // Corner 0 is checked as the box minimum and corner 7 as its maximum, taken from the room's
    // position and its vertices.
    expectVec(r0.getBoundingBox().getCorner(0), glm::vec3(0, -1024, 0), "room 0 minimum");
    expectVec(r0.getBoundingBox().getCorner(7), glm::vec3(1024, 0, 1024), "room 0 maximum");
    expectVec(r1.getBoundingBox().getCorner(7), glm::vec3(2048, 0, 1024), "room 1 maximum");
    EXPECT_EQ(r0.getIndex(), 0);
    EXPECT_EQ(r1.getIndex(), 1);
    EXPECT_EQ(r0.getFlags(), 0u);
    EXPECT_EQ(r1.getFlags(), 1u);
    EXPECT_EQ(r0.getAlternateRoom(), -1);
    EXPECT_EQ(r0.getXSectorCount(), 1);
    // Portals are kept as read: room 0 points to room 1, and room 1 points back to room 0.
    ASSERT_EQ(r0.sizePortals(), 1u);
    EXPECT_EQ(r0.getPortal(0).getAdjoiningRoom(), 1);
    EXPECT_EQ(r1.getPortal(0).getAdjoiningRoom(), 0);
    expectVec(r1.getPortal(0).getVertex(2), glm::vec3(1024, -1024, 1024), "portal corner");
    EXPECT_EQ(r0.getRoomMesh().getFaceIndices(), (std::vector<unsigned short>{0, 1}));
    EXPECT_EQ(r0.getRoomMesh().getFaceTextures(), (std::vector<unsigned int>{0, 1}));
    // The face corners are stored flat; index 6, the last one, is the triangle corner checked
    // below.
    EXPECT_EQ(r0.getRoomMesh().getFaceCorners().size(), 7u);
    expectVec(r0.getRoomMesh().getFaceCorners()[6], glm::vec3(0, -1024, 0), "triangle corner");
    ASSERT_EQ(r0.sizeSprites(), 1u);
    expectVec(r0.getSprite(0).getPosition(), glm::vec3(1024, 0, 1024), "room sprite");
    EXPECT_EQ(r0.getSprite(0).getSpriteIndex(), 0);
    ASSERT_EQ(r0.sizeModels(), 1u);
    EXPECT_EQ(r0.getModel(0).getStaticMeshId(), 10);
    // The static model is moved to (512,0,512) and then turned a quarter turn about Y. The loaded
    // matrix must match this exactly, because EXPECT_EQ on a mat4 allows no tolerance.
    glm::mat4 placed = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(512, 0, 512)),
                                   glm::half_pi<float>(), glm::vec3(0, 1, 0));
    EXPECT_EQ(r0.getModel(0).getModelMatrix(), placed);

    // Meshes in pointer order, with their textured faces.
    ASSERT_EQ(w.sizeMesh(), 3u);
    EXPECT_EQ(w.getMesh(0)->getFaceIndices(), (std::vector<unsigned short>{0}));
    EXPECT_EQ(w.getMesh(1)->getFaceTextures(), (std::vector<unsigned int>{1}));
    EXPECT_TRUE(w.getMesh(2)->getFaceIndices().empty());

    // Lara's model in the pose of her first key frame.
    ASSERT_EQ(w.sizeSkeletalModel(), 1u);
    SkeletalModel& lara = *w.getSkeletalModel(0);
    EXPECT_EQ(lara.getID(), 0);
    ASSERT_EQ(lara.size(), 1u);
    ASSERT_EQ(lara.get(0).size(), 1u);
    // The first key frame of the first animation supplies the pose. Bone rotations are checked in
    // radians, e.g. a quarter turn about Y for bone 0 and a half turn about Z for bone 1.
    BoneFrame& frame = lara.get(0).get(0);
    expectVec(frame.getPosition(), glm::vec3(0, -512, 0), "key frame offset");
    ASSERT_EQ(frame.size(), 2u);
    EXPECT_EQ(frame.get(0).getMeshIndex(), 0);
    EXPECT_EQ(frame.get(0).getFlag(), 2);
    expectVec(frame.get(0).getOffset(), glm::vec3(0), "bone 0 offset");
    expectVec(frame.get(0).getRotation(), glm::vec3(0, glm::half_pi<float>(), 0), "bone 0");
    EXPECT_EQ(frame.get(1).getMeshIndex(), 1);
    EXPECT_EQ(frame.get(1).getFlag(), 2);
    expectVec(frame.get(1).getOffset(), glm::vec3(0, -256, 0), "bone 1 offset");
    expectVec(frame.get(1).getRotation(), glm::vec3(0, 0, glm::pi<float>()), "bone 1");

    ASSERT_EQ(w.sizeStaticMesh(), 1u);
    StaticMesh& s = *w.getStaticMesh(0);
    EXPECT_EQ(s.getID(), 10);
    EXPECT_EQ(s.getMeshIndex(), 2);
    // The visibility box and the collision box are read separately; both are centred in X and Z
    // and span upward from y 0.
    expectVec(s.getFirstBox().getCorner(0), glm::vec3(-512, -1024, -256), "visibility min");
    expectVec(s.getFirstBox().getCorner(7), glm::vec3(512, 0, 256), "visibility max");
    expectVec(s.getSecondBox().getCorner(7), glm::vec3(256, 0, 128), "collision max");

    // Object textures, their animation and the palette.
    ASSERT_EQ(TextureManager::numTiles(), 2);
    // UVs are compared exactly, so any change to how texture coordinates are scaled shows up here.
    EXPECT_EQ(TextureManager::getTile(1)->getTexture(), 0);
    EXPECT_EQ(TextureManager::getTile(0)->getUV(0), glm::vec2(0.375f / 256, 0.375f / 256));
    EXPECT_EQ(TextureManager::getTile(0)->getUV(2), glm::vec2(63.0f / 256, 63.0f / 256));
    ASSERT_EQ(TextureManager::numAnimatedTiles(), 1);
    EXPECT_EQ(TextureManager::getFirstTileAnimation(0), 0);
    EXPECT_EQ(TextureManager::getNextTileAnimation(0, 0), 1);
    // A colour byte is multiplied by scale and divided by 255, e.g. 58 becomes 232/255 for TR1 and
    // 58/255 for the others.
    float scale = (game == LevelGame::TR1) ? 4.0f : 1.0f; // TR1 keeps 6-bit colours
    EXPECT_EQ(TextureManager::getPalette(5),
              glm::vec4(5 * scale / 255, 1 * scale / 255, 58 * scale / 255, 1.0f));

    // Sprites and their sequence.
    ASSERT_EQ(w.sizeSprite(), 2u);
    EXPECT_EQ(w.getSprite(1)->getTexture(), 0);
    ASSERT_EQ(w.sizeSpriteSequence(), 1u);
    EXPECT_EQ(w.getSpriteSequence(0)->getID(), 200);
    EXPECT_EQ(w.getSpriteSequence(0)->getStart(), 0);
    EXPECT_EQ(w.getSpriteSequence(0)->size(), 2);

    // Items, Lara first.
    ASSERT_EQ(w.sizeEntity(), 3u);
    // The entity the game treats as Lara must be the very first entity in the world.
    EXPECT_EQ(Game::getLara(), w.getEntity(0));
    expectVec(w.getEntity(0)->getPosition(), glm::vec3(512, 0, 512), "Lara");
    expectVec(w.getEntity(0)->getAngles(), glm::vec3(0, glm::half_pi<float>(), 0), "Lara yaw");
    EXPECT_EQ(w.getEntity(1)->getID(), 200);
    EXPECT_EQ(w.getEntity(1)->getRoom(), 1);

    // Sound data.
    ASSERT_EQ(SoundManager::sizeSoundSources(), 2u);
    expectVec(SoundManager::getSoundSource(0).getPos(), glm::vec3(100, -200, 300), "emitter");
    EXPECT_EQ(SoundManager::getSoundSource(0).getFlags(), 0x80);
    EXPECT_EQ(SoundManager::getSoundSource(1).getID(), 1);
    // A sound id with no mapping gives -1.
    EXPECT_EQ(SoundManager::getSoundMapEntry(1), 1);
    EXPECT_EQ(SoundManager::getSoundMapEntry(2), -1);
    ASSERT_EQ(SoundManager::sizeSoundDetails(), 2u);
    EXPECT_FLOAT_EQ(SoundManager::getSoundDetail(0).getVolume(), 1.0f);
    EXPECT_EQ(SoundManager::getSoundDetail(1).getSample(), 1);
    ASSERT_EQ(SoundManager::sizeSampleIndices(), 2u);
    EXPECT_EQ(SoundManager::getSampleIndex(1), 1);
    // TR1 keeps its samples in the level; TR2 and TR3 have no MAIN.SFX here.
    EXPECT_EQ(Sound::numBuffers(), (game == LevelGame::TR1) ? 2 : 0);

    // Everything prepares.
    Game::destroy();
    // After destroy, a full Game::loadLevel of the same file must succeed and leave the game
    // loaded, which covers the preparation steps that readLevel does not run.
    LogCapture game2;
    EXPECT_EQ(Game::loadLevel(path), 0) << game2.text();
    EXPECT_TRUE(Game::isLoaded());
}

// Each summary line must be present exactly, but the order of the lines is not checked here; the
// frame count comes from the description because it depends on what the writer puts in.
TEST_P(Levels, CountsInTheSummaryLinesAreTheCountsAsRead) {
    LevelGame game = GetParam();
    LevelDescription d = smallLevel(game);
    std::string path = writeTestLevel(d);
    LogCapture log;
    ASSERT_EQ(readLevel(path), Loader::loadOk) << log.text();

    const char* own = (game == LevelGame::TR1) ? "LoaderTR1: " : "LoaderTR2: ";
    for (std::string line :
         {std::string(own) + "Found 1 Textures!",
          std::string("LoaderTR2: Found 2 Rooms!"),
          std::string("LoaderTR2: Found 4 words FloorData, unimplemented!"),
          std::string("LoaderTR2: Found 3 Meshes!"),
          std::string("LoaderTR2: Found 1 Animations!"),
          std::string("LoaderTR2: Found 1 StateChanges!"),
          std::string("LoaderTR2: Found 1 AnimationDispatches!"),
          std::string("LoaderTR2: Found 2 AnimationCommands!"),
          std::string("LoaderTR2: Found 4 MeshTrees!"),
          std::string("LoaderTR2: Found ") + std::to_string(d.frames.size()) + " Frames!",
          std::string("LoaderTR2: Found 1 Moveables!"),
          std::string("LoaderTR2: Found 1 StaticMeshes!"),
          std::string("LoaderTR2: Found 2 Textiles!"),
          std::string("LoaderTR2: Found 2 Sprites in 1 Sequences!"),
          std::string("LoaderTR2: Found 1 Cameras, unimplemented!"),
          std::string("LoaderTR2: Found 2 SoundSources"),
          std::string(own) + "Found NPC NavigationHints (1, 1, 1), unimplemented!",
          std::string("LoaderTR2: Found 1 Animated Textures!"),
          std::string(own) + "Found 3 Items!",
          std::string("LoaderTR2: Found 1 CinematicFrames, unimplemented!"),
          std::string("LoaderTR2: Found 3 bytes DemoData, unimplemented!"),
          std::string("LoaderTR2: Found 2 SoundDetails")}) {
        EXPECT_TRUE(log.containsExact(line)) << line << "\n" << log.text();
    }
    if (game == LevelGame::TR1) {
        EXPECT_TRUE(log.containsExact("LoaderTR1: Found 2 SoundSamples")) << log.text();
    } else {
        EXPECT_TRUE(log.containsExact("LoaderTR2: Found 2 SampleIndices")) << log.text();
    }
}

TEST_P(Levels, RoomAndItemFieldsDecodeAsTheirGameSays) {
    LevelGame game = GetParam();
    LevelDescription d;
    d.game = game;
    // The expected room flags keep only bit 0 of the flag word, e.g. 0xFFFF gives 1 and 0xFFFE
    // gives 0. Alternate rooms pass through unchanged, -1 included.
    const uint16_t flags[] = {0x0001, 0xFFFF, 0x0002, 0x0000, 0x0003, 0xFFFE};
    const unsigned int roomFlags[] = {1, 1, 0, 0, 1, 0};
    const int16_t alternates[] = {-1, 5, 0, 1, 2, 3};
    // Only the top two bits of an angle word count: quarter turns.
    const uint16_t angles[] = {0x0000, 0x4000, 0x8000, 0xC000, 0x3FFF, 0x7FFF, 0xBFFF, 0xFFFF};
    // The top two bits give the quarter turn, e.g. 0x7FFF gives 1 and 0xBFFF gives 2.
    const int quarters[] = {0, 1, 2, 3, 0, 1, 2, 3};
    for (int i = 0; i < 6; i++) {
        LevelRoom r;
        r.x = 2048 * i;
        r.z = -1024;
        r.flags = flags[i];
        r.alternateRoom = alternates[i];
        r.statics = {{100, 200, 300, angles[i], uint16_t(i)}};
        // Only room 2 gets sector counts other than the default, so that swapping X and Z would be
        // caught.
        if (i == 2) {
            r.zSectors = 3;
            r.xSectors = 5;
            r.lights = 2;
        }
        d.rooms.push_back(r);
    }
    for (int i = 0; i < 8; i++) {
        // Items 3 and 7 use object id 0, so two Lara candidates exist, and the check at the end
        // shows which one wins.
        int16_t id = ((i == 3) || (i == 7)) ? 0 : int16_t(100 + i);
        // The second field is read as the entity's room and is -1 here, as getRoom() is expected
        // to return below.
        d.items.push_back({id, -1, 10 * i, -20, 30, angles[i]});
    }
    LogCapture log;
    ASSERT_EQ(readLevel(writeTestLevel(d)), Loader::loadOk) << log.text();

    World& w = getWorld();
    ASSERT_EQ(w.sizeRoom(), 6u);
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        Room& r = *w.getRoom(i);
        EXPECT_EQ(r.getFlags(), roomFlags[i]);
        EXPECT_EQ(r.getAlternateRoom(), alternates[i]);
        // No vertex: both corners at the room's position.
        expectVec(r.getBoundingBox().getCorner(0), glm::vec3(2048 * i, 0, -1024), "box");
        expectVec(r.getBoundingBox().getCorner(7), glm::vec3(2048 * i, 0, -1024), "box");
        ASSERT_EQ(r.sizeModels(), 1u);
        glm::mat4 placed = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(100, -200, 300)),
                                       quarters[i] * glm::half_pi<float>(), glm::vec3(0, 1, 0));
        EXPECT_EQ(r.getModel(0).getModelMatrix(), placed);
        // A room without portals and geometry is reported but kept, models included.
        EXPECT_TRUE(log.containsExact("LoaderTR2: Room " + std::to_string(i) +
                                      " seems invalid: 0p 0r 0t 0v"))
            << log.text();
    }
    EXPECT_EQ(w.getRoom(2)->getXSectorCount(), 5);
    EXPECT_EQ(w.getRoom(2)->getZSectorCount(), 3);

    ASSERT_EQ(w.sizeEntity(), 8u);
    for (int i = 0; i < 8; i++) {
        EXPECT_FLOAT_EQ(w.getEntity(i)->getAngles().y, quarters[i] * glm::half_pi<float>()) << i;
        EXPECT_EQ(w.getEntity(i)->getRoom(), -1);
    }
    // The last item of object id 0 is Lara.
    EXPECT_EQ(Game::getLara(), w.getEntity(7));
}

// Appending junk after the last section must change neither the info log nor what is loaded. TR1
// also runs a variant with the palette after the sprites, and palette entry 7 must be found in
// both layouts.
TEST_P(Levels, BytesAfterTheLastSectionAreIgnored) {
    LevelGame game = GetParam();
    for (bool paletteAfterSprites : {false, true}) {
        // Only TR1 is written with the palette after the sprites; the other games skip that
        // variant.
        if (paletteAfterSprites && (game != LevelGame::TR1))
            continue;
        LevelDescription d = smallLevel(game);
        d.paletteAfterSprites = paletteAfterSprites;
        d.palette[7] = {1, 2, 3};
        std::vector<uint8_t> bytes = writeLevel(d).bytes;

        std::vector<std::string> plain;
        {
            LogCapture log;
            ASSERT_EQ(readLevel(writeTestBytes(bytes, "plain" + levelEnding(game))), 0);
            plain = infoLines(log);
            Game::destroy();
        }

        // Appends 100 bytes of 0x55 after the end of the level and writes it again under the same
        // name.
        bytes.insert(bytes.end(), 100, 0x55);
        LogCapture padded;
        ASSERT_EQ(readLevel(writeTestBytes(bytes, "plain" + levelEnding(game))), 0);
        EXPECT_EQ(infoLines(padded), plain);
        EXPECT_EQ(padded.entries(LOG_DEBUG).size(), 0u) << padded.text();
        float scale = (game == LevelGame::TR1) ? 4.0f : 1.0f;
        EXPECT_EQ(TextureManager::getPalette(7),
                  glm::vec4(1 * scale / 255, 2 * scale / 255, 3 * scale / 255, 1.0f));
        EXPECT_EQ(getWorld().sizeRoom(), 2u);
        Game::destroy();
    }
}

// Two texture pages must be counted, must not throw off the sections that follow and, once
// prepared, must fill two GAME storage slots.
TEST_P(Levels, TexturePagesTakeTheGameSlotsInFileOrder) {
    LevelGame game = GetParam();
    LevelDescription d;
    d.game = game;
    d.texturePages = 2;
    d.items = {{0, 0, 1, 2, 3, 0}};
    std::string path = writeTestLevel(d);
    LogCapture log;
    ASSERT_EQ(readLevel(path), 0) << log.text();
    EXPECT_TRUE(log.containsExact(
        std::string((game == LevelGame::TR1) ? "LoaderTR1" : "LoaderTR2") + ": Found 2 Textures!"));
    // The sections after the pages are still found.
    EXPECT_EQ(getWorld().sizeEntity(), 1u);
    // TR1's 8-bit pages wait for the palette.
    if (game == LevelGame::TR1)
        TextureManager::prepare();
    EXPECT_EQ(TextureManager::numTextures(TextureStorage::GAME), 2);
}

// Runs every Levels test once per game, naming each run with gameName.
INSTANTIATE_TEST_SUITE_P(Games, Levels,
                         ::testing::Values(LevelGame::TR1, LevelGame::TR2, LevelGame::TR3),
                         gameName);

} // namespace
