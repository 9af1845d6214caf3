// The renderer: the portal walk over small room graphs, the frame in every
// mode, screen quads and screenshots. Runs with a GL context whose window is
// 1366 pixels wide, so screenshot rows are not a multiple of four bytes.

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include <epoxy/gl.h>
#include <glm/gtc/constants.hpp>
#include <stb_image.h>

#include "Camera.h"
#include "Entity.h"
#include "Game.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"
#include "support/TestData.h"
#include "support/Writes.h"
#include "Render.h"
#include "Room.h"
#include "Sprite.h"
#include "TextureManager.h"
#include "World.h"
#include "imgui.h"
#include "system/Shader.h"
#include "system/Window.h"

namespace {

const glm::ivec2 windowSize(1366, 300);

// Colours of the synthetic textures and the clear colour, as bytes.
const glm::ivec3 red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255), yellow(255, 255, 0);
const glm::ivec3 background(0, 0, 102);

struct RoomLayout {
    glm::vec3 min, max;
    std::vector<int> portals;
};

// Boxes for graphs seen from the origin looking along level +z.
RoomLayout ahead(int i, std::vector<int> portals = {}) {
    float z = 1000.0f + 100.0f * static_cast<float>(i);
    return {{-40.0f, -40.0f, z}, {40.0f, 40.0f, z + 40.0f}, portals};
}
RoomLayout behind(int i, std::vector<int> portals = {}) {
    float z = -1000.0f - 100.0f * static_cast<float>(i);
    return {{-40.0f, -40.0f, z}, {40.0f, 40.0f, z + 40.0f}, portals};
}
RoomLayout around(float half, std::vector<int> portals = {}) {
    return {glm::vec3(-half), glm::vec3(half), portals};
}

Portal* portalTo(int room) {
    glm::vec3 zero(0.0f);
    return new Portal(room, zero, zero, zero, zero, zero);
}

void addRoom(const RoomLayout& layout, RoomMesh* mesh = nullptr) {
    World& world = getWorld();
    if (mesh == nullptr)
        mesh = new RoomMesh({}, {}, {});
    int index = static_cast<int>(world.sizeRoom());
    Room* room = new Room(glm::vec3(0.0f), new BoundingBox(layout.min, layout.max), mesh, 0, -1, 0,
                          0, index);
    for (int p : layout.portals)
        room->addPortal(portalTo(p));
    world.addRoom(room);
}

std::vector<int> listedRooms() {
    std::vector<int> indices;
    for (Room* r : Render::roomList)
        indices.push_back(r->getIndex());
    return indices;
}

void fillTexture(int slot, TextureStorage s, glm::ivec3 color) {
    std::vector<unsigned char> pixels;
    for (int i = 0; i < 8 * 8; i++) {
        pixels.push_back(static_cast<unsigned char>(color.r));
        pixels.push_back(static_cast<unsigned char>(color.g));
        pixels.push_back(static_cast<unsigned char>(color.b));
        pixels.push_back(255);
    }
    ASSERT_EQ(
        TextureManager::loadBufferSlot(pixels.data(), 8, 8, ColorMode::RGBA, 32, s, slot, false),
        slot);
}

// Tile t on game page t, covering the page.
void addTile(int page) {
    TextureTile* tile = new TextureTile(0, static_cast<unsigned int>(page));
    tile->add(TextureTileVertex(0, 0, 0, 0));
    tile->add(TextureTileVertex(0, 7, 0, 0));
    tile->add(TextureTileVertex(0, 7, 0, 7));
    tile->add(TextureTileVertex(0, 0, 0, 7));
    TextureManager::addTile(tile);
}

// A square wall of 1000 x 1000 units at level z = 1000 facing the origin,
// with tile `tile`. Both windings, so culling keeps exactly one.
RoomMesh* wallMesh(unsigned int tile) {
    std::vector<RoomVertexTR2> v = {
        {-500, -500, 1000, 0, 0, 0},
        {500, -500, 1000, 0, 0, 0},
        {500, 500, 1000, 0, 0, 0},
        {-500, 500, 1000, 0, 0, 0},
    };
    std::vector<IndexedRectangle> quads = {IndexedRectangle(tile, 0, 1, 2, 3),
                                           IndexedRectangle(tile, 3, 2, 1, 0)};
    RoomMesh* mesh = new RoomMesh(v, quads, {});
    mesh->prepare();
    return mesh;
}

glm::ivec3 pixel(int x, int y) {
    glm::vec4 p = GLTestContext::pixelTopLeft(x, y, Window::getSize().y);
    return glm::ivec3(glm::round(glm::vec3(p) * 255.0f));
}

bool near(glm::ivec3 a, glm::ivec3 b) {
    glm::ivec3 d = glm::abs(a - b);
    return (d.x <= 2) && (d.y <= 2) && (d.z <= 2);
}

std::string str(glm::ivec3 c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}

// Pixels of the whole window within tolerance of a colour.
int countPixels(glm::ivec3 color) {
    glm::ivec2 size = Window::getSize();
    std::vector<unsigned char> rgba = GLTestContext::readPixels(0, 0, size.x, size.y);
    int n = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        if (near(glm::ivec3(rgba[i], rgba[i + 1], rgba[i + 2]), color))
            n++;
    return n;
}

class RenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GLTestContext::open(windowSize); }

    void SetUp() override {
        QUILLMOOR_REQUIRE_GL();
        ASSERT_EQ(Window::getSize(), windowSize);
        empty();
        Camera::setUpdateViewFrustum(true);
        Camera::reset();
        ASSERT_TRUE(Camera::update(0.0f)); // at the origin, looking along level +z
    }
    void TearDown() override {
        empty();
        Render::displayViewFrustum = false;
        Render::setMode(Splash);
        Camera::reset();
    }

    static void empty() {
        Render::clearRoomList();
        getWorld().destroy();
        TextureManager::clear();
    }

    // Center of the wall of wallMesh on screen, and a point inside it that
    // lies on neither diagonal.
    static glm::ivec2 center() { return windowSize / 2; }
    static glm::ivec2 inWall() { return center() + glm::ivec2(60, 0); }
};

struct WalkCase {
    const char* name;
    std::vector<RoomLayout> rooms;
    int start;
    int budget;
    std::vector<int> expected;
};

TEST_F(RenderTest, PortalWalkOverRoomGraphs) {
    const WalkCase cases[] = {
        {"twelve in a line: budget ends the walk after ten steps",
         {around(500, {1}), ahead(1, {2}), ahead(2, {3}), ahead(3, {4}), ahead(4, {5}),
          ahead(5, {6}), ahead(6, {7}), ahead(7, {8}), ahead(8, {9}), ahead(9, {10}),
          ahead(10, {11}), ahead(11)},
         -2,
         10,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"depth first, in portal order",
         {around(500, {1, 2}), ahead(1, {3}), ahead(2), ahead(3)},
         -2,
         10,
         {0, 1, 3, 2}},
        {"each followed portal of a room costs one more step",
         {around(500, {1, 2}), ahead(1, {3}), ahead(2, {4}), ahead(3), ahead(4)},
         -2,
         2,
         {0, 1, 3, 2}},
        {"listed rooms are not entered again",
         {around(500, {1}), ahead(1, {0, 2}), ahead(2, {1, 0})},
         -2,
         10,
         {0, 1, 2}},
        {"a room outside the frustum blocks what lies behind it",
         {around(500, {1}), behind(1, {2}), ahead(2)},
         -2,
         10,
         {0}},
        {"camera in no room: every room in view, in world order, no portals",
         {ahead(0, {1}), behind(1), ahead(2), behind(3, {0})},
         -2,
         10,
         {0, 2}},
        {"camera in two rooms: the walk starts at the first",
         {ahead(0), around(500), around(800, {0})},
         -2,
         10,
         {1}},
        {"own room outside the frustum lists nothing", {around(0.05f, {1}), ahead(1)}, -2, 10, {}},
        {"portals to rooms that do not exist are skipped",
         {around(500, {99, -3, 1, 2}), ahead(1)},
         -2,
         10,
         {0, 1}},
        {"explicit -1 ignores the camera's room",
         {around(500, {1}), behind(1), ahead(2)},
         -1,
         10,
         {0, 2}},
        {"explicit start room", {around(500), ahead(1, {2}), ahead(2)}, 1, 10, {1, 2}},
        {"start room that does not exist", {around(500)}, 7, 10, {}},
        {"empty world", {}, -2, 10, {}},
    };
    for (const WalkCase& c : cases) {
        empty();
        for (const RoomLayout& r : c.rooms)
            addRoom(r);
        Render::buildRoomList(c.start, c.budget);
        EXPECT_EQ(listedRooms(), c.expected) << c.name;
    }
}

TEST_F(RenderTest, MissingRoomIsLoggedOncePerLevel) {
    addRoom(around(500, {42, 1}));
    addRoom(ahead(1, {42}));
    LogCapture log;
    Render::buildRoomList(-2, 10);
    Render::roomList.clear();
    Render::buildRoomList(-2, 10);
    std::vector<LogEntry> debug = log.entries(LOG_DEBUG);
    ASSERT_EQ(debug.size(), 1u) << log.text();
    EXPECT_NE(debug[0].text.find("42"), std::string::npos);
    EXPECT_TRUE(log.entries(LOG_ERROR).empty());

    // Emptying the level (the list is cleared with it) reports again.
    Render::clearRoomList();
    Render::buildRoomList(-2, 10);
    EXPECT_EQ(log.entries(LOG_DEBUG).size(), 2u);
}

TEST_F(RenderTest, ListIsRebuiltOnlyWhenTheCameraChanged) {
    addRoom(around(500, {1}));
    addRoom(ahead(1));
    Render::setMode(Texture);
    Camera::setRoom(-1);
    Camera::setPosition(glm::vec3(0.0f)); // mark changed
    Render::display();
    EXPECT_EQ(listedRooms(), (std::vector<int>{0, 1}));
    // Telling the camera the room it was found in counts as one more change.
    Render::display();

    // Idle camera: the list of the earlier frame stays, even an emptied one.
    Render::roomList.clear();
    Render::display();
    EXPECT_TRUE(listedRooms().empty());

    Camera::handleMouseMotion(0, 0); // no motion, no change
    Render::display();
    EXPECT_TRUE(listedRooms().empty());

    // Frozen frustum: the camera moves, the list stays.
    Camera::setUpdateViewFrustum(false);
    Camera::setPosition(glm::vec3(0.0f, 0.0f, 1120.0f));
    Render::display();
    EXPECT_TRUE(listedRooms().empty());
    Camera::setUpdateViewFrustum(true);
    Camera::setPosition(glm::vec3(0.0f));
    Render::display();
    EXPECT_EQ(listedRooms(), (std::vector<int>{0, 1}));
}

// The room the camera is in is looked up in every frame it moves: the walk
// starts there and the overlay shows it; a stale room is replaced.
TEST_F(RenderTest, CameraRoomFollowsThePosition) {
    addRoom(around(500, {1}));
    addRoom(ahead(1));
    Render::setMode(Texture);
    struct Case {
        glm::vec3 position; // level space
        int room;
        std::vector<int> listed;
    };
    const Case cases[] = {
        {glm::vec3(0.0f), 0, {0, 1}},
        {glm::vec3(0.0f, 0.0f, 1120.0f), 1, {1}},
        {glm::vec3(0.0f, 0.0f, -5000.0f), -1, {0, 1}}, // outside: every room in view
        {glm::vec3(0.0f), 0, {0, 1}},
    };
    for (const Case& c : cases) {
        Camera::setPosition(c.position);
        Render::display();
        EXPECT_EQ(c.room, Camera::getRoom()) << c.position.z;
        EXPECT_EQ(c.listed, listedRooms()) << c.position.z;
    }

    Camera::setRoom(1); // a stale room
    Render::display();
    EXPECT_EQ(0, Camera::getRoom());
    EXPECT_EQ(listedRooms(), (std::vector<int>{0, 1}));
}

TEST_F(RenderTest, SplashModeDrawsOnlyTheSplashAndLeavesTheCamera) {
    // A 2 x 2 splash: red, green over blue, yellow.
    const unsigned char image[] = {255, 0, 0,   255, 0,   255, 0, 255,
                                   0,   0, 255, 255, 255, 255, 0, 255};
    ASSERT_EQ(TextureManager::loadBufferSlot(const_cast<unsigned char*>(image), 2, 2,
                                             ColorMode::RGBA, 32, TextureStorage::SYSTEM, 1, false),
              1);
    addRoom(around(500, {1}));
    addRoom(ahead(1));
    Render::buildRoomList(-2, 10);
    std::vector<int> before = listedRooms();

    Render::setMode(Splash);
    Camera::handleAction(ActionForward, false);
    Render::display();
    Camera::handleAction(ActionForward, true);

    EXPECT_EQ(Camera::getPosition(), glm::vec3(0.0f));
    EXPECT_EQ(listedRooms(), before);
    int w = windowSize.x, h = windowSize.y;
    struct {
        int x, y;
        glm::ivec3 color;
    } points[] = {{w / 4, h / 4, red},
                  {3 * w / 4, h / 4, green},
                  {w / 4, 3 * h / 4, blue},
                  {3 * w / 4, 3 * h / 4, yellow},
                  {0, 0, red},
                  {w - 1, h - 1, yellow}};
    for (const auto& p : points)
        EXPECT_TRUE(near(pixel(p.x, p.y), p.color))
            << p.x << "," << p.y << ": " << str(pixel(p.x, p.y));
}

TEST_F(RenderTest, DrawTextureTintsAndPlacesTheRectangle) {
    Render::setMode(Texture);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // System slot 0 is white: the tint alone gives the colour.
    Render::drawTexture(100.0f, 50.0f, 200.0f, 100.0f, glm::vec4(0.0f, 1.0f, 0.0f, 1.0f), 0,
                        TextureStorage::SYSTEM);
    EXPECT_TRUE(near(pixel(101, 51), green));
    EXPECT_TRUE(near(pixel(298, 148), green));
    EXPECT_TRUE(near(pixel(99, 100), background));
    EXPECT_TRUE(near(pixel(200, 151), background));

    // Half transparent over what is there.
    Render::drawTexture(100.0f, 50.0f, 200.0f, 100.0f, glm::vec4(1.0f, 0.0f, 0.0f, 0.5f), 0,
                        TextureStorage::SYSTEM);
    glm::ivec3 mixed = pixel(200, 100);
    EXPECT_NEAR(mixed.r, 128, 3);
    EXPECT_NEAR(mixed.g, 128, 3);

    // Negative sizes mirror the rectangle instead of dropping it.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Render::drawTexture(500.0f, 200.0f, -100.0f, -100.0f, glm::vec4(0.0f, 0.0f, 1.0f, 1.0f), 0,
                        TextureStorage::SYSTEM);
    EXPECT_TRUE(near(pixel(450, 150), blue)) << str(pixel(450, 150));
}

TEST_F(RenderTest, TexturedRoomFilledAndAsWireframe) {
    fillTexture(0, TextureStorage::GAME, red);
    addTile(0);
    addRoom(around(1500), wallMesh(0));
    Camera::setPosition(glm::vec3(0.0f));

    Render::setMode(Texture);
    Render::display();
    ASSERT_EQ(listedRooms(), std::vector<int>{0});
    EXPECT_TRUE(near(pixel(inWall().x, inWall().y), red)) << str(pixel(inWall().x, inWall().y));
    EXPECT_TRUE(near(pixel(5, 5), background));
    EXPECT_TRUE(near(pixel(center().x + 200, center().y), background));

    Render::setMode(Solid);
    Render::display();
    EXPECT_TRUE(near(pixel(inWall().x, inWall().y), red));

    Render::setMode(Wireframe);
    Render::display();
    EXPECT_TRUE(near(pixel(inWall().x, inWall().y), background))
        << str(pixel(inWall().x, inWall().y));
    int lines = countPixels(red);
    EXPECT_GT(lines, 100);            // the edges are there
    EXPECT_LT(lines, 268 * 268 / 10); // but the inside is not filled

    // The fill mode is back for what is drawn after the frame.
    Render::drawTexture(0.0f, 0.0f, 50.0f, 50.0f, glm::vec4(0.0f, 1.0f, 0.0f, 1.0f), 0,
                        TextureStorage::SYSTEM);
    EXPECT_TRUE(near(pixel(25, 25), green));
}

TEST_F(RenderTest, RoomsAreDrawnFromLastFoundToFirst) {
    // Two rooms with the same wall in different colours: at equal depth the
    // one drawn first keeps the pixel, and the start room is drawn last.
    fillTexture(0, TextureStorage::GAME, red);
    fillTexture(1, TextureStorage::GAME, green);
    addTile(0);
    addTile(1);
    addRoom(around(1500, {1}), wallMesh(0));
    addRoom(ahead(1), wallMesh(1));
    Camera::setPosition(glm::vec3(0.0f));
    Render::setMode(Texture);
    Render::display();
    ASSERT_EQ(listedRooms(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(near(pixel(inWall().x, inWall().y), green)) << str(pixel(inWall().x, inWall().y));
}

// Object 7 a blue sprite, object 8 a yellow one; room 0 around the camera,
// room 1 out of view.
void blueAndYellowInTwoRooms() {
    fillTexture(0, TextureStorage::GAME, blue);
    fillTexture(1, TextureStorage::GAME, yellow);
    World& world = getWorld();
    world.addSprite(new Sprite(0, 0, 0, 16 << 8, 16 << 8));
    world.addSprite(new Sprite(1, 0, 0, 16 << 8, 16 << 8));
    world.addSpriteSequence(new SpriteSequence(7, 0, 1));
    world.addSpriteSequence(new SpriteSequence(8, 1, 1));
    addRoom(around(500)); // listed
    addRoom(behind(1));   // not in view
}

TEST_F(RenderTest, EntitiesAreDrawnOnlyWithTheirRoom) {
    blueAndYellowInTwoRooms();
    World& world = getWorld();
    world.addEntity(new Entity(7, 0, glm::vec3(-60.0f, 0.0f, 1000.0f), glm::vec3(0.0f)));
    world.addEntity(new Entity(8, 1, glm::vec3(60.0f, 0.0f, 1000.0f), glm::vec3(0.0f)));
    Camera::setPosition(glm::vec3(0.0f));
    Render::setMode(Texture);
    Render::display();
    ASSERT_EQ(listedRooms(), std::vector<int>{0});
    EXPECT_GT(countPixels(blue), 50);
    EXPECT_EQ(countPixels(yellow), 0);
}

// A listed room draws its entities in the world's order (at equal depth the
// first drawn keeps the pixel), and the next level's entities are found where
// they stand, though there are as many as before.
TEST_F(RenderTest, EntitiesAreDrawnInTheWorldsOrderOfTheLevelShown) {
    struct Level {
        std::vector<std::pair<int, int>> entities; // object id, room
        glm::ivec3 shown, hidden;
    };
    const Level levels[] = {{{{7, 0}, {8, 1}, {8, 0}}, blue, yellow},
                            {{{7, 1}, {8, 0}, {7, 1}}, yellow, blue}};
    for (const Level& level : levels) {
        empty();
        blueAndYellowInTwoRooms();
        for (auto& e : level.entities)
            getWorld().addEntity(
                new Entity(e.first, e.second, glm::vec3(0.0f, 0.0f, 1000.0f), glm::vec3(0.0f)));
        Camera::setPosition(glm::vec3(0.0f));
        Render::setMode(Texture);
        Render::display();
        ASSERT_EQ(listedRooms(), std::vector<int>{0});
        EXPECT_GT(countPixels(level.shown), 50) << str(level.shown);
        EXPECT_EQ(countPixels(level.hidden), 0) << str(level.hidden);
    }
}

TEST_F(RenderTest, EmptyWorldDrawsTheClearedFrameAndTheFrustumOverlay) {
    Render::setMode(Texture);
    Camera::setPosition(glm::vec3(0.0f));
    Render::display();
    EXPECT_TRUE(near(pixel(center().x, center().y), background));

    // The near face of the overlay (red) covers the view from the camera.
    Render::displayViewFrustum = true;
    Render::display();
    EXPECT_TRUE(near(pixel(center().x, center().y), red)) << str(pixel(center().x, center().y));

    // As lines only the edges and diagonals of the faces remain; this point
    // lies off both diagonals of the window.
    glm::ivec2 p = center() + glm::ivec2(200, 0);
    EXPECT_TRUE(near(pixel(p.x, p.y), red));
    Render::setMode(Wireframe);
    Render::display();
    EXPECT_TRUE(near(pixel(p.x, p.y), background)) << str(pixel(p.x, p.y));
    EXPECT_GT(countPixels(red), 0);
}

// Real levels: frames from Lara's place and turning round; every list is a
// set of the level's rooms, and emptying the level empties it.
TEST_F(RenderTest, RealLevelsAreDrawnAndEmptied) {
    int found = 0;
    for (const char* level : {"tr1/LEVEL2_DEMO.PHD", "tr2/WALL.TR2", "tr3/JUNGLE.TR2"}) {
        std::string path = testDataPath(level);
        if (path.empty())
            continue;
        found++;
        SCOPED_TRACE(level);
        ASSERT_EQ(Game::loadLevel(path), 0);
        ASSERT_EQ(Render::mode, Texture);
        unsigned long rooms = getWorld().sizeRoom();
        Camera::setSensitivityX(glm::quarter_pi<float>());
        bool drewSomething = false;
        for (int turn = 0; turn < 8; turn++) {
            Render::display();
            std::set<Room*> unique(Render::roomList.begin(), Render::roomList.end());
            EXPECT_EQ(unique.size(), Render::roomList.size());
            EXPECT_LE(Render::roomList.size(), rooms);
            if (countPixels(background) < windowSize.x * windowSize.y)
                drewSomething = true;
            Camera::handleMouseMotion(1, 0);
        }
        Camera::setSensitivityX(0.75f);
        EXPECT_TRUE(drewSomething);
        Game::destroy();
        EXPECT_TRUE(Render::roomList.empty());
        EXPECT_EQ(Render::mode, Splash);
    }
    if (found == 0)
        GTEST_SKIP() << "QUILLMOOR_TEST_DATA unset or no level files";
}

// The screenshot folder, made afresh for each test.
class ScreenshotTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        char tmpl[] = "/tmp/quillmoor-sshot-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        base = dir + "/shot";
    }
    void TearDown() override {
        for (int i = 0; i < 16; i++)
            unlink(name(i).c_str());
        rmdir(dir.c_str());
        RenderTest::TearDown();
    }

    std::string name(int n) const { return base + "-" + std::to_string(n) + ".png"; }

    static bool exists(const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }

    std::string dir, base;
};

// The counter lives for the whole run, so each test finds the first number it
// will be given by a probe shot.
TEST_F(ScreenshotTest, WritesTheNextFreeNameTopRowFirst) {
    // Window: blue top-left corner block, green elsewhere.
    Render::setMode(Texture);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Render::drawTexture(0.0f, 0.0f, static_cast<float>(windowSize.x),
                        static_cast<float>(windowSize.y), glm::vec4(0.0f, 1.0f, 0.0f, 1.0f), 0,
                        TextureStorage::SYSTEM);
    Render::drawTexture(0.0f, 0.0f, 3.0f, 2.0f, glm::vec4(0.0f, 0.0f, 1.0f, 1.0f), 0,
                        TextureStorage::SYSTEM);

    // Which number comes next: take one shot and see.
    ASSERT_EQ(screenShotWritten(base), 0);
    int first = -1;
    for (int i = 0; i < 16 && first < 0; i++)
        if (exists(name(i)))
            first = i;
    ASSERT_GE(first, 0);

    // The next two numbers exist already, one as a plain file and one as
    // something that cannot be opened at all: both are kept, the shot goes on.
    FILE* f = fopen(name(first + 1).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("keep", f);
    fclose(f);
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::string sockName = name(first + 2);
    ASSERT_LT(sockName.size(), sizeof(addr.sun_path));
    memcpy(addr.sun_path, sockName.c_str(), sockName.size() + 1);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    close(sock);
    ASSERT_EQ(fopen(sockName.c_str(), "rb"), nullptr);

    ASSERT_EQ(screenShotWritten(base), 0);
    EXPECT_TRUE(exists(name(first + 3)));

    f = fopen(name(first + 1).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char text[8] = {};
    EXPECT_EQ(fread(text, 1, sizeof(text), f), 4u);
    fclose(f);
    EXPECT_STREQ(text, "keep");

    int w = 0, h = 0, n = 0;
    unsigned char* png = stbi_load(name(first + 3).c_str(), &w, &h, &n, 0);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(w, windowSize.x);
    EXPECT_EQ(h, windowSize.y);
    EXPECT_EQ(n, 3);
    auto at = [&](int x, int y) {
        const unsigned char* p = png + (static_cast<size_t>(y) * w + x) * 3;
        return glm::ivec3(p[0], p[1], p[2]);
    };
    EXPECT_TRUE(near(at(0, 0), blue)) << str(at(0, 0));
    EXPECT_TRUE(near(at(2, 1), blue)) << str(at(2, 1));
    EXPECT_TRUE(near(at(3, 0), green)) << str(at(3, 0));
    EXPECT_TRUE(near(at(0, 2), green)) << str(at(0, 2));
    EXPECT_TRUE(near(at(w - 1, h - 1), green));
    // Every row matches the window row for row (no shear from the row length).
    bool same = true;
    for (int y = 0; y < h && same; y += 37)
        for (int x = 0; x < w && same; x += 101)
            same = near(at(x, y), pixel(x, y));
    EXPECT_TRUE(same);
    stbi_image_free(png);

    // The count went past every name tried: the next shot takes the next number.
    ASSERT_EQ(screenShotWritten(base), 0);
    EXPECT_TRUE(exists(name(first + 4)));
    unlink(sockName.c_str());
}

TEST_F(ScreenshotTest, UnwritableFolderReportsFailure) {
    std::string missing = dir + "/missing/shot";
    LogCapture log;
    EXPECT_LT(screenShotWritten(missing), 0);
    std::vector<LogEntry> errors = log.entries(LOG_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text.rfind("Error saving image \"" + missing + "-", 0), 0u)
        << errors[0].text;
    // The system's reason follows.
    EXPECT_NE(errors[0].text.find(".png\"! (No such file or directory)"), std::string::npos)
        << errors[0].text;
}

} // namespace

namespace {

// The settings panel inside a GUI frame of its own: every item is drawn, and
// nothing is switched without a click.
TEST(RenderSettingsTest, PanelDrawsEveryItemAndChangesNothingByItself) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1366.0f, 700.0f);
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);

    Render::setMode(Wireframe);
    bool updateFrustum = Camera::getUpdateViewFrustum();
    bool overlay = Camera::getShowOverlay();
    bool roomBox = Room::getShowBoundingBox();
    bool entityModels = Entity::getShowEntityModels();

    for (bool open : {false, true}) {
        ImGui::NewFrame();
        ImGui::Begin("Engine");
        ImGui::SetNextItemOpen(open);
        Render::displayUI();
        ImGui::End();
        ImGui::EndFrame();
    }

    EXPECT_EQ(Render::mode, Wireframe);
    EXPECT_EQ(Camera::getUpdateViewFrustum(), updateFrustum);
    EXPECT_EQ(Camera::getShowOverlay(), overlay);
    EXPECT_EQ(Room::getShowBoundingBox(), roomBox);
    EXPECT_EQ(Entity::getShowEntityModels(), entityModels);
    EXPECT_FALSE(Render::displayViewFrustum);
    ImGui::DestroyContext();
    Render::setMode(Splash);
}

} // namespace
