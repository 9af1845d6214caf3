// Real levels drawn with the world's drawables: every room and entity draws
// without stopping the program, and the room Lara stands in, seen from inside,
// shows its front faces (back-face culling must not hide the walls).

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include "Camera.h"
#include "Entity.h"
#include "Game.h"
#include "Room.h"
#include "World.h"
#include "support/GLTestContext.h"
#include "support/TestData.h"

// Counts every allocation through operator new, to show that drawing a frame
// allocates nothing once the level's drawables have been drawn once.
// (The sanitizer builds keep their own allocator, so there it counts nothing.)
static std::atomic<unsigned long> allocations{0};

#ifndef __SANITIZE_ADDRESS__
void* operator new(std::size_t n) {
    allocations++;
    if (void* p = std::malloc(n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#endif

namespace {

const glm::ivec2 windowSize(320, 240);

// Share of the window not left at the clear colour (0, 0, 0.4).
float coverage() {
    std::vector<unsigned char> p = GLTestContext::readPixels(0, 0, windowSize.x, windowSize.y);
    unsigned long covered = 0;
    for (unsigned long i = 0; i + 3 < p.size(); i += 4)
        if ((p[i] != 0) || (p[i + 1] != 0) || (p[i + 2] != 102))
            covered++;
    return static_cast<float>(covered) / static_cast<float>(windowSize.x * windowSize.y);
}

float drawRoom(Room* room, bool culling) {
    Camera::update(0.0f);
    const glm::mat4 VP = Camera::getProjectionMatrix() * Camera::getViewMatrix();
    if (!culling)
        glDisable(GL_CULL_FACE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    room->display(VP);
    glEnable(GL_CULL_FACE);
    return coverage();
}

TEST(WorldRealLevel, LaraRoomShowsItsFrontFacesAndEverythingDraws) {
    ASSERT_TRUE(GLTestContext::open(windowSize)) << GLTestContext::error();
    int found = 0;
    for (const char* level : {"tr1/LEVEL2_DEMO.PHD", "tr2/WALL.TR2", "tr3/JUNGLE.TR2"}) {
        const std::string path = testDataPath(level);
        if (path.empty())
            continue;
        found++;
        SCOPED_TRACE(level);
        ASSERT_EQ(Game::loadLevel(path), 0);
        World& world = getWorld();

        // Every drawable of the level, from the start camera: a first frame
        // finds the entities' drawables and logs the level's defects; a second
        // one allocates nothing.
        Camera::update(0.0f);
        const glm::mat4 start = Camera::getProjectionMatrix() * Camera::getViewMatrix();
        unsigned long secondFrame = 0;
        for (int frame = 0; frame < 2; frame++) {
            const unsigned long before = allocations;
            for (unsigned long i = 0; i < world.sizeRoom(); i++)
                world.getRoom(i)->display(start);
            for (unsigned long i = 0; i < world.sizeEntity(); i++)
                world.getEntity(i)->display(start);
            secondFrame = allocations - before;
        }
        EXPECT_EQ(secondFrame, 0u);

        Entity* lara = Game::getLara();
        ASSERT_NE(lara, nullptr);
        ASSERT_GE(lara->getRoom(), 0);
        ASSERT_LT(static_cast<unsigned long>(lara->getRoom()), world.sizeRoom());
        Room* room = world.getRoom(static_cast<unsigned long>(lara->getRoom()));
        Camera::setPosition(lara->getPosition() + glm::vec3(0.0f, -512.0f, 0.0f));

        // Four quarter turns: with culling on, the walls around must cover
        // about as much as with culling off.
        const float sensitivity = Camera::getSensitivityX();
        Camera::setSensitivityX(glm::half_pi<float>());
        float culled = 0.0f, unculled = 0.0f;
        for (int turn = 0; turn < 4; turn++) {
            culled += drawRoom(room, true);
            unculled += drawRoom(room, false);
            Camera::handleMouseMotion(1, 0);
        }
        Camera::setSensitivityX(sensitivity);
        EXPECT_GT(unculled, 0.5f * 4);
        EXPECT_GT(culled, 0.9f * unculled) << "culled " << culled << ", unculled " << unculled;
        Game::destroy();
    }
    if (found == 0)
        GTEST_SKIP() << "QUILLMOOR_TEST_DATA unset or no level files";
}

} // namespace
