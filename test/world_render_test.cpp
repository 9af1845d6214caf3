// Level objects drawn through the real shaders into a small window; colours
// are read back at known pixels. The view is an orthographic box of 200 x 200
// level units around the origin looking along -z, so level point (x, y)
// lands at window pixel ((1 - x / 100) * 64, (1 + y / 100) * 64): the 3D
// programs mirror x, and level y points down the window.

#include <memory>
#include <vector>

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "Camera.h"
#include "Entity.h"
#include "Game.h"
#include "Mesh.h"
#include "Render.h"
#include "Room.h"
#include "SkeletalModel.h"
#include "Sprite.h"
#include "StaticMesh.h"
#include "TextureManager.h"
#include "World.h"
#include "loader/FrameCost.h"
#include "support/GLHooks.h"
#include "support/GLTestContext.h"
#include "support/LevelWriterFiles.h"
#include "support/LogCapture.h"

namespace {

const int size = 128;
const glm::vec4 background(0.0f, 0.0f, 0.4f, 1.0f);
const glm::vec4 red(1, 0, 0, 1), green(0, 1, 0, 1), yellow(1, 1, 0, 1), magenta(1, 0, 1, 1);

const glm::mat4 VP = glm::ortho(-100.0f, 100.0f, -100.0f, 100.0f, -1000.0f, 1000.0f);

::testing::AssertionResult colourAt(float x, float y, glm::vec4 expected) {
    const int px = static_cast<int>((1.0f - x / 100.0f) * 64.0f);
    const int py = static_cast<int>((1.0f + y / 100.0f) * 64.0f);
    const glm::vec4 c = GLTestContext::pixelTopLeft(px, py, size);
    const glm::vec4 d = glm::abs(c - expected);
    if ((d.r < 0.02f) && (d.g < 0.02f) && (d.b < 0.02f))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "level (" << x << ", " << y << ") pixel (" << px << ", " << py << ") is (" << c.r
           << ", " << c.g << ", " << c.b << "), expected (" << expected.r << ", " << expected.g
           << ", " << expected.b << ")";
}

void loadSolidPage(int slot, glm::vec4 colour) {
    std::vector<unsigned char> pixels;
    for (int i = 0; i < 16; i++)
        for (int k = 0; k < 4; k++)
            pixels.push_back(static_cast<unsigned char>(colour[k] * 255.0f));
    ASSERT_EQ(TextureManager::loadBufferSlot(pixels.data(), 4, 4, ColorMode::RGBA, 32,
                                             TextureStorage::GAME, slot, false),
              slot);
}

void addTile(unsigned int page) {
    TextureTile* tile = new TextureTile(0, page);
    tile->add(TextureTileVertex(0, 0, 0, 0));
    tile->add(TextureTileVertex(0, 255, 0, 0));
    tile->add(TextureTileVertex(0, 255, 0, 255));
    tile->add(TextureTileVertex(0, 0, 0, 255));
    TextureManager::addTile(tile);
}

// Corners of an axis-aligned rectangle in the z = 0 plane, in the order whose
// front faces the view: x0 and x1 are level x, y0 above y1 (y points down).
std::vector<glm::vec3> frontQuad(float x0, float y0, float x1, float y1) {
    return {glm::vec3(x1, y1, 0), glm::vec3(x1, y0, 0), glm::vec3(x0, y0, 0), glm::vec3(x0, y1, 0)};
}

std::vector<RoomVertexTR2> roomVertices(const std::vector<glm::vec3>& v) {
    std::vector<RoomVertexTR2> result;
    for (const glm::vec3& p : v)
        result.push_back({static_cast<int32_t>(p.x), static_cast<int32_t>(p.y),
                          static_cast<int32_t>(p.z), 0, 0, 0});
    return result;
}

// A yellow square of 2 * half units around its origin, front facing the view.
Mesh* colouredSquare(float half) {
    return new Mesh(frontQuad(-half, -half, half, half), {}, {},
                    {IndexedColoredRectangle(5, 0, 1, 2, 3)}, {});
}

class WorldRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(GLTestContext::open(glm::ivec2(size, size)))
            << "no GL 3.3 context: " << GLTestContext::error();
        getWorld().destroy();
        TextureManager::clear();
        loadSolidPage(0, red);
        loadSolidPage(1, green);
        addTile(0);
        addTile(1);
        addTile(7); // a page that is never loaded
        TextureManager::setPalette(5, yellow);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override {
        getWorld().destroy();
        TextureManager::clear();
    }
};

TEST_F(WorldRenderTest, RoomMeshDrawsItsRunsAndCullsBackFaces) {
    std::vector<glm::vec3> v = frontQuad(10, -40, 80, 40);  // red, front
    for (const glm::vec3& p : frontQuad(-80, -40, -10, 40)) // green triangle, front
        v.push_back(p);
    for (const glm::vec3& p : frontQuad(10, 50, 80, 90)) // red, reversed: back face
        v.push_back(p);
    RoomMesh mesh(roomVertices(v),
                  {IndexedRectangle(0, 0, 1, 2, 3), IndexedRectangle(0, 11, 10, 9, 8)},
                  {IndexedRectangle(1, 4, 5, 6, 0)});
    mesh.prepare();
    ASSERT_EQ(mesh.getRuns().size(), 2u);
    EXPECT_EQ(mesh.getRuns()[0].count, 12u);
    EXPECT_EQ(mesh.getFaceTextures().size(), 11u);
    EXPECT_EQ(mesh.getFaceCorners().size(), 11u);

    mesh.display(VP);
    EXPECT_TRUE(colourAt(45, 0, red));
    EXPECT_TRUE(colourAt(-70, -30, green)); // inside the triangle (0, 1, 2) of the quad corners
    EXPECT_TRUE(colourAt(-20, 30, background));
    EXPECT_TRUE(colourAt(45, 70, background));
    EXPECT_TRUE(colourAt(0, -90, background));
}

// Polygons alternating between two pages cost one draw call per page, not one
// per polygon, and every polygon is still drawn with its own page. The runs
// share one index buffer, each drawn from its own stretch of it, and the
// positions and texture coordinates share another.
TEST_F(WorldRenderTest, RoomMeshJoinsTheRunsOfEachPage) {
    ASSERT_TRUE(GLHooks::install());
    std::vector<glm::vec3> v;
    for (float x0 : {-90.0f, -40.0f, 10.0f, 60.0f})
        for (const glm::vec3& p : frontQuad(x0, -20, x0 + 30, 20))
            v.push_back(p);
    RoomMesh mesh(roomVertices(v),
                  {IndexedRectangle(0, 0, 1, 2, 3), IndexedRectangle(1, 4, 5, 6, 7),
                   IndexedRectangle(0, 8, 9, 10, 11), IndexedRectangle(1, 12, 13, 14, 15)},
                  {});
    const size_t buffers = GLHooks::liveBuffers();
    mesh.prepare();
    EXPECT_EQ(GLHooks::liveBuffers(), buffers + 2) << "indices, positions with coordinates";
    ASSERT_EQ(mesh.getRuns().size(), 2u);
    EXPECT_EQ(mesh.getRuns()[0].texture, 0u);
    EXPECT_EQ(mesh.getRuns()[0].first, 0u);
    EXPECT_EQ(mesh.getRuns()[0].count, 12u);
    EXPECT_EQ(mesh.getRuns()[1].texture, 1u);
    EXPECT_EQ(mesh.getRuns()[1].first, 12u);
    EXPECT_EQ(mesh.getRuns()[1].count, 12u);

    mesh.display(VP);
    EXPECT_TRUE(colourAt(-75, 0, red));
    EXPECT_TRUE(colourAt(-25, 0, green));
    EXPECT_TRUE(colourAt(25, 0, red));
    EXPECT_TRUE(colourAt(75, 0, green));
}

TEST_F(WorldRenderTest, MeshDrawsTexturedThenColouredAndSkipsMissingPages) {
    std::vector<glm::vec3> v = frontQuad(10, -40, 80, 40);
    for (const glm::vec3& p : frontQuad(-80, -40, -10, 40))
        v.push_back(p);
    for (const glm::vec3& p : frontQuad(10, 50, 80, 90))
        v.push_back(p);
    Mesh mesh(v, {IndexedRectangle(0, 0, 1, 2, 3), IndexedRectangle(2, 8, 9, 10, 11)}, {},
              {IndexedColoredRectangle(5, 4, 5, 6, 7), IndexedColoredRectangle(300, 4, 5, 6, 7)},
              {});
    ASSERT_TRUE(GLHooks::install());
    const size_t buffers = GLHooks::liveBuffers();
    LogCapture log;
    mesh.prepare();
    EXPECT_EQ(GLHooks::liveBuffers(), buffers + 3)
        << "the indices of both parts, then each part's vertex attributes";
    EXPECT_EQ(mesh.getColorIndexCount(), 6);
    mesh.display(VP, nullptr);
    mesh.display(VP, nullptr);
    EXPECT_TRUE(colourAt(45, 0, red));
    EXPECT_TRUE(colourAt(-45, 0, yellow));
    EXPECT_TRUE(colourAt(45, 70, background)); // its page 7 is not loaded
    EXPECT_TRUE(log.contains("Mesh: 1 polygons with an unknown texture tile or colour"));
    EXPECT_TRUE(log.contains("Mesh: texture page 7 is not loaded"));
    EXPECT_EQ(log.entries(LOG_DEBUG).size(), 2u) << log.text();
}

TEST_F(WorldRenderTest, RoomSwitchesChooseWhatIsDrawn) {
    World& world = getWorld();
    world.addMesh(colouredSquare(10));
    world.addStaticMesh(new StaticMesh(3, 0, new BoundingBox(glm::vec3(-10), glm::vec3(10)),
                                       new BoundingBox(glm::vec3(-5), glm::vec3(5))));
    // The room sits at x 30; its quad's x is relative to that.
    Room* room = new Room(glm::vec3(30, 0, 0),
                          new BoundingBox(glm::vec3(-90, -90, -50), glm::vec3(90, 90, 50)),
                          new RoomMesh(roomVertices(frontQuad(0, -20, 50, 20)),
                                       {IndexedRectangle(0, 0, 1, 2, 3)}, {}),
                          0, -1, 1, 1, 0);
    room->addModel(new StaticModel(glm::vec3(-50, 50, 0), 0.0f, 3));
    world.addRoom(room);
    world.getMesh(0)->prepare();
    room->prepare();

    room->display(VP);
    EXPECT_TRUE(colourAt(55, 0, red));      // geometry, moved by the room's position
    EXPECT_TRUE(colourAt(-50, 50, yellow)); // static model at (x, -y, z) of its position
    EXPECT_TRUE(colourAt(-50, -50, background));

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Room::setShowRoomGeometry(false);
    Room::setShowBoundingBox(true);
    room->display(VP);
    Room::setShowRoomGeometry(true);
    Room::setShowBoundingBox(false);
    EXPECT_TRUE(colourAt(55, 0, background));
    EXPECT_TRUE(colourAt(-50, 50, yellow));
    // Corner (90, 90) of the box: a 5-pixel magenta point, its edges green.
    EXPECT_TRUE(colourAt(88.5f, 88.5f, magenta));
    EXPECT_TRUE(colourAt(0, 90.5f, green));
}

TEST_F(WorldRenderTest, EntitiesArePlacedTurnedAndSwitchedByKind) {
    World& world = getWorld();
    world.addMesh(colouredSquare(10));
    world.addStaticMesh(new StaticMesh(3, 0, new BoundingBox(glm::vec3(-10), glm::vec3(10)),
                                       new BoundingBox(glm::vec3(-5), glm::vec3(5))));
    // Two bones drawing the square, the second hanging 60 units along x.
    SkeletalModel* model = new SkeletalModel(4);
    AnimationFrame* animation = new AnimationFrame();
    BoneFrame* frame = new BoneFrame(glm::vec3(0, 0, 0));
    frame->add(new BoneTag(0, glm::vec3(0), glm::vec3(0), 0));
    frame->add(new BoneTag(0, glm::vec3(60, 0, 0), glm::vec3(0), 0));
    frame->add(new BoneTag(9, glm::vec3(0, 60, 0), glm::vec3(0), 0)); // no such mesh
    animation->add(frame);
    model->add(animation);
    world.addSkeletalModel(model);
    world.getMesh(0)->prepare();

    Entity mesh(3, 0, glm::vec3(50, 30, 0), glm::vec3(0));
    Entity turned(3, 0, glm::vec3(50, -60, 0), glm::vec3(0.3f, glm::pi<float>(), 0.5f));
    Entity animated(4, 0, glm::vec3(-80, -50, 0), glm::vec3(0));
    for (Entity* e : {&mesh, &turned, &animated})
        e->display(VP);
    EXPECT_TRUE(colourAt(50, 30, yellow));
    EXPECT_TRUE(colourAt(50, -30, background));
    // A half turn about the vertical shows the square's back: culled. Only the
    // yaw is used, so x and z angles change nothing.
    EXPECT_TRUE(colourAt(50, -60, background));
    EXPECT_TRUE(colourAt(-80, -50, yellow));
    EXPECT_TRUE(colourAt(-20, -50, yellow));
    EXPECT_TRUE(colourAt(-50, -50, background));

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Entity::setShowEntityModels(false);
    for (Entity* e : {&mesh, &animated})
        e->display(VP);
    Entity::setShowEntityModels(true);
    EXPECT_TRUE(colourAt(50, 30, yellow));
    EXPECT_TRUE(colourAt(-80, -50, background));
}

TEST_F(WorldRenderTest, StaticMeshBoxesFollowEveryPlacement) {
    World& world = getWorld();
    world.addMesh(colouredSquare(10));
    world.addStaticMesh(new StaticMesh(3, 0, new BoundingBox(glm::vec3(-10), glm::vec3(10)),
                                       new BoundingBox(glm::vec3(-5), glm::vec3(5))));
    world.getMesh(0)->prepare();
    Entity first(3, 0, glm::vec3(50, 30, 0), glm::vec3(0));
    Entity second(3, 0, glm::vec3(-50, -30, 0), glm::vec3(0));

    StaticMesh::setShowBoundingBox(true);
    first.display(VP);
    second.display(VP);
    StaticMesh::setShowBoundingBox(false);
    const glm::vec4 blue(0, 0, 1, 1);
    for (glm::vec2 at : {glm::vec2(50, 30), glm::vec2(-50, -30)}) {
        EXPECT_TRUE(colourAt(at.x, at.y, yellow));
        EXPECT_TRUE(colourAt(at.x + 13, at.y + 13, green)); // first box's corner (10, 10)
        EXPECT_TRUE(colourAt(at.x + 3, at.y + 3, blue));    // second box's corner (5, 5)
        EXPECT_TRUE(colourAt(at.x + 10, at.y, red));        // first box's edge
    }

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    first.display(VP);
    EXPECT_TRUE(colourAt(63, 43, background));
}

TEST_F(WorldRenderTest, SpritesTurnWithTheCameraYaw) {
    World& world = getWorld();
    world.addSprite(new Sprite(0, 0, 0, 0x1000, 0x1000)); // 16 pixels: 64 units square
    world.addSprite(new Sprite(7, 0, 0, 0x1000, 0x1000)); // page not loaded
    world.addSpriteSequence(new SpriteSequence(6, 0, 2));
    RoomSprite roomSprite(glm::vec3(-50, 0, 0), 0);
    Entity entity(6, 0, glm::vec3(50, 0, 0), glm::vec3(0));
    RoomSprite missingPage(glm::vec3(0, 50, 0), 1);

    // The camera starts at yaw pi; one unit of mouse motion at a sensitivity
    // of pi turns it to yaw 0, facing this view.
    Camera::reset();
    const float sensitivity = Camera::getSensitivityX();
    Camera::setSensitivityX(glm::pi<float>());
    Camera::handleMouseMotion(-1, 0);
    Camera::setSensitivityX(sensitivity);
    ASSERT_NEAR(Camera::getRotation().x, 0.0f, 1e-5f);

    LogCapture log;
    roomSprite.display(VP);
    entity.display(VP);
    missingPage.display(VP);
    missingPage.display(VP);
    // Standing on its position, rising 64 units (upwards is -y).
    EXPECT_TRUE(colourAt(-50, -30, red));
    EXPECT_TRUE(colourAt(50, -30, red));
    EXPECT_TRUE(colourAt(-50, 10, background));
    EXPECT_TRUE(colourAt(0, 30, background));
    EXPECT_TRUE(log.contains("Sprite: texture page 7 is not loaded"));
    EXPECT_EQ(log.entries(LOG_DEBUG).size(), 1u) << log.text();

    // Turned by the camera's half turn the quads show their backs.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Camera::reset();
    roomSprite.display(VP);
    entity.display(VP);
    EXPECT_TRUE(colourAt(-50, -30, background));
    EXPECT_TRUE(colourAt(50, -30, background));
}

// A texel with no alpha neither shows nor hides: what lies behind the cut-out
// shows whether it is drawn before or after it.
TEST_F(WorldRenderTest, CutOutTexelsHideNothingBehindThem) {
    loadSolidPage(2, glm::vec4(1, 0, 1, 0));
    addTile(2); // tile 3
    std::vector<glm::vec3> front = frontQuad(-50, -50, 50, 50);
    for (glm::vec3& p : front)
        p.z = 10; // nearer the view than the square at z 0
    Mesh cutOut(front, {IndexedRectangle(3, 0, 1, 2, 3)}, {}, {}, {});
    std::unique_ptr<Mesh> behind(colouredSquare(30));
    cutOut.prepare();
    behind->prepare();

    for (bool cutOutFirst : {true, false}) {
        SCOPED_TRACE(cutOutFirst ? "cut-out first" : "cut-out last");
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (cutOutFirst)
            cutOut.display(VP, nullptr);
        behind->display(VP, nullptr);
        if (!cutOutFirst)
            cutOut.display(VP, nullptr);
        EXPECT_TRUE(colourAt(0, 0, yellow));
        EXPECT_TRUE(colourAt(40, 40, background));
    }
}

// TR1 pages hold palette indices; index 0 is see-through, so a sprite or a
// mesh face textured with it leaves the background visible.
TEST_F(WorldRenderTest, Tr1PaletteIndexZeroIsSeeThrough) {
    struct Case {
        uint8_t pageIndex;
        glm::vec4 expected;
    };
    const Case cases[] = {{0, background}, {1, green}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.pageIndex));
        LevelDescription d = smallLevel(LevelGame::TR1);
        d.palette[0] = {63, 0, 0};
        d.palette[1] = {0, 63, 0};
        d.pageIndex = c.pageIndex;
        LevelMesh face;
        for (const glm::vec3& p : frontQuad(-80, 20, 80, 80))
            face.vertices.push_back({static_cast<int16_t>(p.x), static_cast<int16_t>(p.y), 0});
        face.texturedFaces = {{{0, 1, 2, 3}, 0}};
        d.meshes.push_back(face);
        ASSERT_EQ(Game::loadLevel(writeTestLevel(d)), 0);
        World& world = getWorld();
        ASSERT_GE(world.sizeSprite(), 1u);
        ASSERT_EQ(world.sizeMesh(), d.meshes.size());

        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        world.getSprite(0)->display(VP); // 60 units wide, standing on the origin
        world.getMesh(d.meshes.size() - 1)->display(VP, nullptr);
        EXPECT_TRUE(colourAt(0, -30, c.expected));
        EXPECT_TRUE(colourAt(0, 50, c.expected));
        Game::destroy();
    }
}

// What a level is counted to draw in one frame with every room in view (the
// figures a level is refused past) is what such a frame draws: the small
// level's rooms, their static object and sprite, and its three items, seen
// from far before them.
TEST_F(WorldRenderTest, AFrameWithEveryRoomInViewDrawsWhatTheLevelIsCountedFor) {
    ASSERT_TRUE(GLHooks::install());
    for (LevelGame game : {LevelGame::TR1, LevelGame::TR2, LevelGame::TR3}) {
        SCOPED_TRACE(static_cast<int>(game));
        Game::destroy();
        LevelDescription d = smallLevel(game);
        ASSERT_EQ(readLevel(writeTestLevel(d)), 0); // the reader alone: nothing prepared yet
        FrameCost cost = levelFrameCost(static_cast<int>(d.texturePages));
        World& world = getWorld();
        for (unsigned long i = 0; i < world.sizeMesh(); i++)
            world.getMesh(i)->prepare();
        for (unsigned long i = 0; i < world.sizeRoom(); i++)
            world.getRoom(i)->prepare();
        TextureManager::prepare();

        Camera::reset();
        Camera::setPosition(glm::vec3(1024.0f, -512.0f, -6000.0f));
        Render::setMode(Texture);
        GLHooks::resetCounts();
        Render::display();
        EXPECT_EQ(Render::roomList.size(), world.sizeRoom());
        EXPECT_EQ(GLHooks::counts().drawCalls, cost.draws);
        EXPECT_EQ(cost.draws, 9u);
        // Every polygon is drawn as one or two triangles.
        EXPECT_EQ(cost.polygons, 12u);
        EXPECT_EQ(GLHooks::counts().triangles, 18u);
    }
    Game::destroy();
}

} // namespace
