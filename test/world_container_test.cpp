// The world's lists, boxes, portals, rooms, static models and the entity's
// drawable lookup. Nothing here draws, so no GL context is needed: drawables
// are either switched off or name objects that do not exist.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "Entity.h"
#include "Mesh.h"
#include "Room.h"
#include "SkeletalModel.h"
#include "Sprite.h"
#include "StaticMesh.h"
#include "World.h"
#include "support/LogCapture.h"
#include "support/TestHelpers.h"

namespace {

const float pi = glm::pi<float>();

// Builds a room at the given position with a 0 to 1024 bounding box, an empty room mesh and the
// given index. zSectors is the only grid argument a caller can vary, so the sector tests can set
// it while the other constructor arguments stay fixed.
Room* makeRoom(glm::vec3 position, int index, int zSectors = 1) {
    return new Room(position, new BoundingBox(glm::vec3(0.0f), glm::vec3(1024.0f)),
                    new RoomMesh({}, {}, {}), 0, -1, 1, zSectors, index);
}

// Builds a static mesh whose two boxes differ (unit box and 0 to 2 box). A meshIndex of -1 names
// no mesh in the world, so a lookup can succeed while drawing draws nothing.
StaticMesh* makeStaticMesh(int id, int meshIndex = -1) {
    return new StaticMesh(id, meshIndex, new BoundingBox(glm::vec3(0.0f), glm::vec3(1.0f)),
                          new BoundingBox(glm::vec3(0.0f), glm::vec3(2.0f)));
}

class WorldTest : public ::testing::Test {
protected:
    // The world comes from getWorld() and is shared by every test, so each test empties it on the
    // way out; without this, objects added by one test would shift the indices the next test
    // expects.
    void TearDown() override { getWorld().destroy(); }
};

// ---------------------------------------------------------------------------

TEST_F(WorldTest, ListsGrowInOrderAndDestroyEmptiesThemForTheNextLevel) {
    World& world = getWorld();
    // The zero counts rely on the TearDown of whichever test ran before.
    EXPECT_EQ(world.sizeRoom(), 0u);
    EXPECT_EQ(world.sizeSprite(), 0u);
    EXPECT_EQ(world.sizeSpriteSequence(), 0u);
    EXPECT_EQ(world.sizeEntity(), 0u);
    EXPECT_EQ(world.sizeSkeletalModel(), 0u);
    EXPECT_EQ(world.sizeStaticMesh(), 0u);
    EXPECT_EQ(world.sizeMesh(), 0u);

    world.destroy(); // empty: harmless

    // Each room carries a portal, a static model and a sprite, so the destroy calls below run over
    // rooms with nested contents, not just empty shells.
    for (int i = 0; i < 3; i++) {
        Room* room = makeRoom(glm::vec3(0.0f), i);
        room->addPortal(new Portal(1, glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(1.0f),
                                   glm::vec3(2.0f), glm::vec3(3.0f)));
        room->addModel(new StaticModel(glm::vec3(0.0f), 0.0f, 7));
        room->addSprite(new RoomSprite(glm::vec3(0.0f), 0));
        world.addRoom(room);
    }
    world.addSpriteSequence(new SpriteSequence(1, 0, 2));
    world.addEntity(new Entity(0, 1, glm::vec3(1.0f, 2.0f, 3.0f), glm::vec3(0.0f)));
    world.addSkeletalModel(new SkeletalModel(3));
    world.addStaticMesh(makeStaticMesh(7));
    world.addMesh(new Mesh({glm::vec3(0.0f)}, {}, {}, {}, {}));

    ASSERT_EQ(world.sizeRoom(), 3u);
    // Rooms are kept in insertion order, so slot i holds the room built with index i.
    for (unsigned long i = 0; i < 3; i++)
        EXPECT_EQ(world.getRoom(i)->getIndex(), static_cast<int>(i));
    EXPECT_EQ(world.getSpriteSequence(0)->getID(), 1);
    EXPECT_EQ(world.getEntity(0)->getPosition(), glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(world.getSkeletalModel(0)->getID(), 3);
    EXPECT_EQ(world.getStaticMesh(0)->getID(), 7);
    EXPECT_EQ(world.sizeMesh(), 1u);

    world.destroy();
    // A second destroy right after the first is expected to be harmless and to leave all seven
    // lists empty.
    world.destroy();
    EXPECT_EQ(world.sizeRoom() + world.sizeSprite() + world.sizeSpriteSequence() +
                  world.sizeEntity() + world.sizeSkeletalModel() + world.sizeStaticMesh() +
                  world.sizeMesh(),
              0u);

    // After destroy the world is reused like a fresh level: the new room lands in slot 0, not slot
    // 3.
    world.addRoom(makeRoom(glm::vec3(0.0f), 42));
    EXPECT_EQ(world.getRoom(0)->getIndex(), 42);
}

TEST_F(WorldTest, GetterPastTheEndIsAnAssertion) {
    World& world = getWorld();
    world.addMesh(new Mesh({}, {}, {}, {}, {}));
    // The pattern is a regex, so the parentheses are escaped. The message gives the failed
    // condition and then its operands, here index 1 against size 1.
    EXPECT_ASSERTION(world.getMesh(world.sizeMesh()), "index < mMeshes.size\\(\\)\n\t\\(1 >= 1\\)");
    EXPECT_ASSERTION(world.getRoom(0), "index < mRooms.size\\(\\)");
    // With no skeletal models added the size is 0, so any index, here 3, trips the check.
    EXPECT_ASSERTION(world.getSkeletalModel(3), "index < mModels.size\\(\\)\n\t\\(3 >= 0\\)");
}

// Elements leave their list before they are destroyed, last one first.
struct Tracked {
    // Holds a reference to its own list so the destructor can record the list size at the moment
    // it runs. That size shows whether the element had already been taken out.
    Tracked(int id, std::vector<std::unique_ptr<Tracked>>& list, std::vector<std::string>& log)
        : id(id), list(list), log(log) {}
    ~Tracked() { log.push_back(std::to_string(id) + "@" + std::to_string(list.size())); }
    int id;
    std::vector<std::unique_ptr<Tracked>>& list;
    std::vector<std::string>& log;
};

TEST(DestroyBackToFront, DestroysLastFirstAfterRemovingFromTheList) {
    std::vector<std::unique_ptr<Tracked>> list;
    std::vector<std::string> log;
    for (int i = 0; i < 3; i++)
        list.emplace_back(new Tracked(i, list, log));
    destroyBackToFront(list);
    // "2@2" means element 2 was destroyed while the list held two elements, so it had already been
    // removed. Elements 1 and 0 follow the same way, ending with an empty list.
    EXPECT_EQ(log, (std::vector<std::string>{"2@2", "1@1", "0@0"}));
    EXPECT_TRUE(list.empty());
}

// ---------------------------------------------------------------------------

TEST(BoundingBox, CornersFollowTheFixedTable) {
    BoundingBox box(glm::vec3(0, 0, 0), glm::vec3(1, 2, 3));
    // Order of getCorner(0..7): the min corner, then one axis at max (x, y, z), then two axes at
    // max (xy, yz, xz), then the max corner.
    const glm::vec3 expected[8] = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3},
                                   {1, 2, 0}, {0, 2, 3}, {1, 0, 3}, {1, 2, 3}};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(box.getCorner(i), expected[i]) << "corner " << i;

    // A copied box is expected to report the same corners as the original.
    BoundingBox copy = box;
    EXPECT_EQ(copy.getCorner(5), expected[5]);
}

TEST(BoundingBox, ContainmentIncludesFacesAndIgnoresHeightInPlane) {
    // Every comparison with NaN is false, so a NaN coordinate fails containment on its axis. NaN
    // in y fails inBox but not inBoxPlane, which skips y.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    BoundingBox box(glm::vec3(-10, -20, -30), glm::vec3(10, 20, 30));
    struct Case {
        glm::vec3 p;
        // inPlane checks only x and z. Negative y counts as above the box, so a point just past
        // -20 in y or far past +20 is outside the box but inside it in plane.
        bool inBox, inPlane;
    } cases[] = {
        {{0, 0, 0}, true, true},          {{10, 20, 30}, true, true}, // corner
        {{-10, 0, 30}, true, true},                                   // edge
        {{0, 20, 0}, true, true},                                     // face
        {{10.001f, 0, 0}, false, false},                              // just beyond +x
        {{0, 0, -30.001f}, false, false},                             // just beyond -z
        {{0, -20.001f, 0}, false, true},                              // above: inside in plane only
        {{0, 5000, 0}, false, true},                                  // far below
        {{nan, 0, 0}, false, false},      {{0, nan, 0}, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(box.inBox(c.p), c.inBox) << c.p.x << " " << c.p.y << " " << c.p.z;
        EXPECT_EQ(box.inBoxPlane(c.p), c.inPlane) << c.p.x << " " << c.p.y << " " << c.p.z;
    }

    // A box with equal corners still contains exactly that one point, because faces count as
    // inside.
    BoundingBox point(glm::vec3(1, 2, 3), glm::vec3(1, 2, 3));
    EXPECT_TRUE(point.inBox(glm::vec3(1, 2, 3)));
    EXPECT_FALSE(point.inBox(glm::vec3(1, 2, 3.0001f)));

    // With min x greater than max x no point satisfies both bounds, not even the box's own first
    // corner.
    BoundingBox inverted(glm::vec3(10, 0, 0), glm::vec3(0, 10, 10));
    EXPECT_FALSE(inverted.inBox(glm::vec3(5, 5, 5)));
    EXPECT_FALSE(inverted.inBox(glm::vec3(10, 0, 0)));
}

TEST(BoundingBox, CornerAndPortalVertexIndicesAreGuarded) {
    BoundingBox box(glm::vec3(0), glm::vec3(1));
    // Valid corner indices are 0 to 7 and valid portal vertex indices are 0 to 3. Both ends are
    // checked.
    EXPECT_ASSERTION(box.getCorner(8), "i < 8\n\t\\(8 >= 8\\)");
    EXPECT_ASSERTION(box.getCorner(-1), "i >= 0\n\t\\(-1 < 0\\)");
    Portal portal(5, glm::vec3(0), glm::vec3(0), glm::vec3(1), glm::vec3(2), glm::vec3(3));
    EXPECT_ASSERTION(portal.getVertex(-1), "i >= 0");
    EXPECT_ASSERTION(portal.getVertex(4), "i < 4");
}

TEST(Portal, KeepsRoomAndVerticesInArgumentOrder) {
    const glm::vec3 v[4] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    // Constructor order is adjoining room, normal, then the four vertices, which getVertex returns
    // as 0 to 3.
    Portal portal(5, glm::vec3(0, 0, 1), v[0], v[1], v[2], v[3]);
    EXPECT_EQ(portal.getAdjoiningRoom(), 5);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(portal.getVertex(i), v[i]);
}

// ---------------------------------------------------------------------------

TEST(Room, SwitchesStartWithGeometryModelsAndSpritesButNoBoxes) {
    // These are static defaults. EntityTest switches the entity flags off and restores them in its
    // TearDown, so this holds whichever test ran first.
    EXPECT_FALSE(Room::getShowBoundingBox());
    EXPECT_TRUE(Room::getShowRoomGeometry());
    EXPECT_TRUE(Room::getShowRoomModels());
    EXPECT_TRUE(Room::getShowRoomSprites());
    EXPECT_FALSE(StaticMesh::getShowBoundingBox());
    EXPECT_TRUE(Entity::getShowEntitySprites());
    EXPECT_TRUE(Entity::getShowEntityMeshes());
    EXPECT_TRUE(Entity::getShowEntityModels());
}

TEST(Room, PlacementMatrices) {
    std::unique_ptr<Room> room(makeRoom(glm::vec3(2048, 0, 1024), 0));
    expectMatrixNear(room->getModelMatrix(),
                     glm::translate(glm::mat4(1.0f), glm::vec3(2048, 0, 1024)));

    StaticModel model(glm::vec3(100, 200, 300), pi / 2, 1);
    // The model matrix translates with y negated (200 becomes -200) and then rotates about the y
    // axis by the stored angle, here a quarter turn.
    expectMatrixNear(model.getModelMatrix(),
                     glm::translate(glm::mat4(1.0f), glm::vec3(100, -200, 300)) *
                         glm::rotate(glm::mat4(1.0f), pi / 2, glm::vec3(0, 1, 0)));
    // The cache stays -1 until display looks up the static mesh.
    EXPECT_EQ(model.getCache(), -1);
}

TEST(Room, SectorIndicesTruncateTowardZeroAndNeverWriteForAnEmptyGrid) {
    // A room at (10240, 20480) with 5 sectors along z. Sector lookups take world x and z and work
    // relative to the room position.
    std::unique_ptr<Room> room(makeRoom(glm::vec3(10240, 0, 20480), 0, 5));
    struct Case {
        float dx, dz;
        long sector;
    } cases[] = {
        {1500, 3000, 7}, {0, 0, 0},      {-500, 0, 0},
        {-2048, 0, -1},  {0, -1024, -1}, {1023.9f, 1023.9f, 0},
    };
    // Example: dx 1500 / 1024 truncates to 1 and dz 3000 / 1024 to 2, and 1 * 5 + 2 = 7. An offset
    // of -500 truncates to 0, while -2048 or -1024 in either axis is expected to give -1.
    for (const Case& c : cases)
        EXPECT_EQ(room->getSector(10240 + c.dx, 20480 + c.dz), c.sector) << c.dx << " " << c.dz;

    // Sentinel values. With no sector data, neither getSector nor getHeightAtPosition is expected
    // to touch the floor, ceiling or y outputs.
    float floor = 11.0f, ceiling = 12.0f, y = 13.0f;
    EXPECT_EQ(room->getSector(10240 + 1500, 20480 + 3000, &floor, &ceiling), 7);
    room->getHeightAtPosition(10240, &y, 20480);
    EXPECT_EQ(floor, 11.0f);
    EXPECT_EQ(ceiling, 12.0f);
    EXPECT_EQ(y, 13.0f);
    // The room has no sectors at all, so even sector 0 is out of range.
    EXPECT_ASSERTION(room->isWall(0), "sector < sectors.size\\(\\)");
}

TEST(Room, AdjoiningRoomOfTheFirstPortalTheLineCrosses) {
    std::unique_ptr<Room> room(makeRoom(glm::vec3(0), 0));
    // Arguments are the two points of a line, x, y, z each. An empty portal list gives -1.
    EXPECT_EQ(room->getAdjoiningRoom(50, 50, -10, 50, 50, 10), -1); // no portals yet

    // A square in the plane z = 0 and one in the plane z = 100, corners in order.
    room->addPortal(new Portal(5, glm::vec3(0, 0, 1), glm::vec3(0, 0, 0), glm::vec3(100, 0, 0),
                               glm::vec3(100, 100, 0), glm::vec3(0, 100, 0)));
    room->addPortal(new Portal(6, glm::vec3(0, 0, 1), glm::vec3(0, 0, 100), glm::vec3(300, 0, 100),
                               glm::vec3(300, 300, 100), glm::vec3(0, 300, 100)));
    EXPECT_EQ(room->sizePortals(), 2u);
    // The first square is tested as two triangles. (10, 90) lies on one side of its diagonal and
    // (90, 10) on the other, and both must find room 5.
    EXPECT_EQ(room->getAdjoiningRoom(10, 90, -10, 10, 90, 10), 5); // one triangle
    EXPECT_EQ(room->getAdjoiningRoom(90, 10, -10, 90, 10, 10), 5); // the other
    // The points only reach z = 10, yet room 6 at z = 100 is expected. The test therefore treats
    // the crossing along the whole line through the two points, and the first portal square cannot
    // hold (200, 200).
    EXPECT_EQ(room->getAdjoiningRoom(200, 200, -10, 200, 200, 10), 6);
    // Both points have z = -10, so the line runs parallel to both portal planes and crosses
    // neither.
    EXPECT_EQ(room->getAdjoiningRoom(50, 50, -10, 60, 50, -10), -1); // parallel
    EXPECT_EQ(room->getAdjoiningRoom(500, 500, -10, 500, 500, 10), -1);
}

TEST_F(WorldTest, StaticModelFindsTheLastStaticMeshWithItsIdOnce) {
    World& world = getWorld();
    // Ids 5, 6, 5 at slots 0, 1, 2. A model with id 5 is expected to settle on slot 2, the later
    // duplicate.
    world.addStaticMesh(makeStaticMesh(5));
    world.addStaticMesh(makeStaticMesh(6));
    world.addStaticMesh(makeStaticMesh(5));

    StaticModel found(glm::vec3(0), 0.0f, 5);
    StaticModel missing(glm::vec3(0), 0.0f, 9);
    LogCapture log;
    for (int frame = 0; frame < 3; frame++) {
        // Display performs the lookup. The found mesh's index of -1 names no world mesh, so
        // nothing is drawn.
        found.display(glm::mat4(1.0f)); // its mesh index names no mesh: drawn as nothing
        missing.display(glm::mat4(1.0f));
    }
    EXPECT_EQ(found.getCache(), 2);
    EXPECT_EQ(missing.getCache(), -1);
    // Each defect is logged once, not every frame.
    EXPECT_EQ(log.entries(LOG_DEBUG).size(), 2u) << log.text();
    EXPECT_TRUE(log.contains("no static mesh with id 9"));
    EXPECT_TRUE(log.contains("StaticMesh 5: mesh -1 does not exist"));
}

TEST_F(WorldTest, DrawablesWithIndicesPastTheWorldsListsDrawNothing) {
    // With a single mesh in the world, mesh index 1 is one past the end.
    getWorld().addMesh(new Mesh({}, {}, {}, {}, {}));
    LogCapture log;
    RoomSprite sprite(glm::vec3(0), 3);
    SpriteSequence sequence(5, 10, 3);
    StaticMesh staticMesh(1, 1, new BoundingBox(glm::vec3(0), glm::vec3(1)),
                          new BoundingBox(glm::vec3(0), glm::vec3(1)));
    BoneTag bone(7, glm::vec3(0), glm::vec3(0), 0);
    for (int frame = 0; frame < 2; frame++) {
        sprite.display(glm::mat4(1.0f));
        // A sequence with start 10 and length 3, so index 2 names sprite 10 + 2 = 12, which is
        // absent.
        sequence.display(glm::mat4(1.0f), 2);
        staticMesh.display(glm::mat4(1.0f));
        bone.display(glm::mat4(1.0f), nullptr);
    }
    EXPECT_TRUE(log.contains("RoomSprite: sprite 3 does not exist"));
    EXPECT_TRUE(log.contains("SpriteSequence 5: sprite 12 does not exist"));
    EXPECT_TRUE(log.contains("StaticMesh 1: mesh 1 does not exist"));
    EXPECT_TRUE(log.contains("BoneTag: mesh 7 does not exist"));
    // Two frames of four drawables give four lines, each logged once.
    EXPECT_EQ(log.entries(LOG_DEBUG).size(), 4u) << log.text();

    // Indices must lie in 0 to length-1. Both ends are checked before any sprite lookup.
    EXPECT_ASSERTION(sequence.display(glm::mat4(1.0f), 3), "index < length\n\t\\(3 >= 3\\)");
    EXPECT_ASSERTION(sequence.display(glm::mat4(1.0f), -1), "index >= 0");
}

// ---------------------------------------------------------------------------

class EntityTest : public WorldTest {
protected:
    // Slots are models [10, 20, 20], static meshes [20, 30, 30, 40] and sequences [50, 40, 10],
    // chosen so ids appear in several lists and as duplicates.
    void SetUp() override {
        // Lookups happen on display whatever the switches say; with every kind
        // hidden nothing is drawn.
        Entity::setShowEntitySprites(false);
        Entity::setShowEntityMeshes(false);
        Entity::setShowEntityModels(false);

        World& world = getWorld();
        for (int id : {10, 20, 20})
            world.addSkeletalModel(new SkeletalModel(id));
        for (int id : {20, 30, 30, 40})
            world.addStaticMesh(makeStaticMesh(id));
        for (int id : {50, 40, 10})
            world.addSpriteSequence(new SpriteSequence(id, 0, 1));
    }
    // The switches are static and outlive the test, so they are restored before the base TearDown
    // empties the world.
    void TearDown() override {
        Entity::setShowEntitySprites(true);
        Entity::setShowEntityMeshes(true);
        Entity::setShowEntityModels(true);
        WorldTest::TearDown();
    }
};

TEST_F(EntityTest, NewEntityIsUnresolved) {
    Entity e(3, 4, glm::vec3(1, 2, 3), glm::vec3(0, 1.5f, 0));
    // Cache and cache type stay -1 until the first display.
    EXPECT_EQ(e.getCache(), -1);
    EXPECT_EQ(e.getCacheType(), -1);
    EXPECT_EQ(e.getSprite(), 0);
    EXPECT_EQ(e.getAnimation(), 0);
    EXPECT_EQ(e.getFrame(), 0);
    EXPECT_EQ(e.getRoom(), 4);
    EXPECT_EQ(e.getPosition(), glm::vec3(1, 2, 3));
}

TEST_F(EntityTest, DrawableLookupPrefersSpritesThenModelsThenStaticMeshes) {
    struct Case {
        int id, cacheType, cache;
    } cases[] = {
        {10, Entity::CACHE_SPRITE, 2}, // model 0 and sequence 2: the sequence wins
        {20, Entity::CACHE_MODEL, 1},  // models 1, 2 and static mesh 0: the first model
        {30, Entity::CACHE_MESH, 1},   // static meshes 1, 2: the first
        {40, Entity::CACHE_SPRITE, 1}, // static mesh 3 and sequence 1
        {50, Entity::CACHE_SPRITE, 0}, {99, -1, -1},
    };
    for (const Case& c : cases) {
        // A fresh entity per case, since the lookup result sticks after the first display.
        Entity e(c.id, 0, glm::vec3(0), glm::vec3(0));
        e.display(glm::mat4(1.0f));
        EXPECT_EQ(e.getCacheType(), c.cacheType) << "id " << c.id;
        EXPECT_EQ(e.getCache(), c.cache) << "id " << c.id;
    }
}

TEST_F(EntityTest, LookupRunsOnceAndAMissingDrawableIsLoggedOnce) {
    // Id 30 exists only among static meshes, at slots 1 and 2.
    Entity resolved(30, 0, glm::vec3(0), glm::vec3(0));
    Entity missing(77, 0, glm::vec3(0), glm::vec3(0));
    LogCapture log;
    resolved.display(glm::mat4(1.0f));
    missing.display(glm::mat4(1.0f));

    // Objects added later are not searched for: the lists are complete once
    // a level is drawn.
    getWorld().addStaticMesh(makeStaticMesh(77));
    // A model with id 30 would outrank static meshes, but the entity keeps its earlier result, and
    // id 77 stays missing although a static mesh with that id now exists.
    getWorld().addSkeletalModel(new SkeletalModel(30));
    for (int frame = 0; frame < 3; frame++) {
        resolved.display(glm::mat4(1.0f));
        missing.display(glm::mat4(1.0f));
    }
    EXPECT_EQ(resolved.getCacheType(), Entity::CACHE_MESH);
    EXPECT_EQ(resolved.getCache(), 1);
    EXPECT_EQ(missing.getCache(), -1);
    // Four displays of the missing entity produce only one debug line.
    EXPECT_EQ(log.entries(LOG_DEBUG).size(), 1u) << log.text();
    EXPECT_TRUE(log.contains("no drawable for object id 77"));
}

TEST_F(EntityTest, UndrawableSpriteSequencesAndModelsAreSkipped) {
    World& world = getWorld();
    // A sequence whose third argument is 0, so its sprite 0 does not exist.
    world.addSpriteSequence(new SpriteSequence(60, 0, 0)); // no sprites
    world.addSkeletalModel(new SkeletalModel(70));         // no animations
    SkeletalModel* noFrames = new SkeletalModel(80);
    // Model 80 has one frame entry but that frame is empty. The expected message matches model
    // 70's.
    noFrames->add(new AnimationFrame());
    world.addSkeletalModel(noFrames);
    // Sprites and models are switched back on so display goes past the lookup and reaches these
    // defects. TearDown restores them anyway.
    Entity::setShowEntitySprites(true);
    Entity::setShowEntityModels(true);

    LogCapture log;
    for (int id : {60, 70, 80}) {
        Entity e(id, 0, glm::vec3(0), glm::vec3(0));
        e.display(glm::mat4(1.0f));
        e.display(glm::mat4(1.0f));
    }
    EXPECT_TRUE(log.contains("Entity: sprite 0 of sequence 60 (0 sprites), not drawn"));
    EXPECT_TRUE(log.contains("Entity: model 70 has no key frame 0/0"));
    EXPECT_TRUE(log.contains("Entity: model 80 has no key frame 0/0"));
    // Six displays yield three lines, one per entity.
    EXPECT_EQ(log.entries(LOG_DEBUG).size(), 3u) << log.text();
}

} // namespace
