// TR3 levels keep Lara's body in a separate skin moveable; her own moveable
// names stand-in meshes. After reading, her bones must draw the skin's meshes,
// and nothing changes for other games or levels without a usable skin.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game.h"
#include "SkeletalModel.h"
#include "World.h"
#include "loader/LaraSkin.h"
#include "support/GLTestContext.h"
#include "support/LevelWriterFiles.h"
#include "support/LogCapture.h"
#include "support/TestData.h"

namespace {

SkeletalModel* findModel(int id) {
    World& world = getWorld();
    for (unsigned long i = 0; i < world.sizeSkeletalModel(); i++)
        if (world.getSkeletalModel(i)->getID() == id)
            return world.getSkeletalModel(i);
    return nullptr;
}

// The mesh every bone of the model's first key frame draws.
std::vector<int> boneMeshes(int id) {
    std::vector<int> meshes;
    SkeletalModel* model = findModel(id);
    if ((model == nullptr) || (model->size() == 0) || (model->get(0).size() == 0))
        return meshes;
    BoneFrame& frame = model->get(0).get(0);
    for (unsigned long b = 0; b < frame.size(); b++)
        meshes.push_back(frame.get(b).getMeshIndex());
    return meshes;
}

class LaraSkin : public ::testing::Test {
protected:
    void SetUp() override {
        QUILLMOOR_REQUIRE_GL();
        Game::destroy();
    }
    void TearDown() override { Game::destroy(); }
};

TEST_F(LaraSkin, SkinMeshesGoOnLarasSkeletonInTr3Only) {
    struct Case {
        const char* name;
        LevelGame game;
        uint32_t skinId;
        uint16_t skinMeshes;
        std::vector<int> expected; // Lara's bone meshes after loading
    };
    // Lara's two bones name meshes 0 and 1; the skin starts at mesh 1.
    const Case cases[] = {
        {"tr3 with a skin", LevelGame::TR3, laraSkinObject, 2, {1, 2}},
        {"tr3 skin with too few bones", LevelGame::TR3, laraSkinObject, 1, {0, 1}},
        {"tr3 without a skin", LevelGame::TR3, 316, 2, {0, 1}},
        {"tr2 with the same object", LevelGame::TR2, laraSkinObject, 2, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelDescription d = smallLevel(c.game);
        LevelMoveable skin = d.moveables[0];
        skin.id = c.skinId;
        skin.numMeshes = c.skinMeshes;
        skin.startingMesh = 1;
        d.moveables.push_back(skin);

        LogCapture log;
        ASSERT_EQ(Game::loadLevel(writeTestLevel(d)), 0) << log.text();
        EXPECT_EQ(boneMeshes(0), c.expected);
        EXPECT_EQ(boneMeshes(static_cast<int>(c.skinId)).size(), c.skinMeshes);
        Game::destroy();
    }
}

TEST_F(LaraSkin, JungleLaraDrawsHerBody) {
    QUILLMOOR_REQUIRE_TEST_DATA(path, "tr3/JUNGLE.TR2");
    ASSERT_EQ(Game::loadLevel(path), 0);
    const std::vector<int> lara = boneMeshes(0);
    const std::vector<int> skin = boneMeshes(laraSkinObject);
    ASSERT_EQ(lara.size(), 15u);
    EXPECT_EQ(lara, skin);
    // Her body: a different mesh on every bone, none of the stand-ins 0 to 14.
    EXPECT_EQ(std::set<int>(lara.begin(), lara.end()).size(), lara.size());
    for (int mesh : lara)
        EXPECT_GE(mesh, 15);
}

} // namespace
