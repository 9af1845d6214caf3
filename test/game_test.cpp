// The game state: loading a level replaces the previous one, failures leave
// nothing behind, the camera starts above Lara, and input reaches the camera
// only while a level is loaded, once per start and end of an action.

#include <filesystem>
#include <string>

#include <glm/geometric.hpp>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Camera.h"
#include "Entity.h"
#include "Game.h"
#include "Menu.h"
#include "World.h"
#include "support/GLTestContext.h"
#include "support/LevelWriterFiles.h"
#include "support/LogCapture.h"

namespace {

class GameState : public ::testing::Test {
protected:
    void SetUp() override {
        QUILLMOOR_REQUIRE_GL();
        Game::destroy();
        level = writeTestLevel(smallLevel(LevelGame::TR2));
    }
    void TearDown() override { Game::destroy(); }

    std::string level;
};

TEST_F(GameState, LoadingPlacesTheCameraAboveLaraAndHidesTheMenu) {
    Menu::setVisible(true);
    LogCapture log;
    ASSERT_EQ(Game::loadLevel(level), 0) << log.text();
    EXPECT_TRUE(log.containsExact("Loading " + level));
    EXPECT_TRUE(Game::isLoaded());
    EXPECT_FALSE(Menu::isVisible());
    EXPECT_EQ(Camera::getPosition(), glm::vec3(512, -1024, 512));

    // Loading it again starts from an empty world and gives the same level.
    unsigned long rooms = getWorld().sizeRoom(), meshes = getWorld().sizeMesh();
    ASSERT_EQ(Game::loadLevel(level), 0);
    EXPECT_EQ(getWorld().sizeRoom(), rooms);
    EXPECT_EQ(getWorld().sizeMesh(), meshes);
}

TEST_F(GameState, TheLastLaraInTheFileWins) {
    LevelDescription d = smallLevel(LevelGame::TR3);
    d.items.push_back({0, 1, 4096, -100, 2048, 0});
    ASSERT_EQ(Game::loadLevel(writeTestLevel(d)), 0);
    EXPECT_EQ(Game::getLara(), getWorld().getEntity(3));
    EXPECT_EQ(Camera::getPosition(), glm::vec3(4096, -1124, 2048));
}

TEST_F(GameState, LevelWithoutLaraStillLoads) {
    LevelDescription d = smallLevel(LevelGame::TR1);
    d.items.erase(d.items.begin());
    LogCapture log;
    ASSERT_EQ(Game::loadLevel(writeTestLevel(d)), 0);
    EXPECT_TRUE(log.contains("Can't find Lara entity in level?!", LOG_WARNING));
    EXPECT_TRUE(Game::isLoaded());
    EXPECT_EQ(Camera::getPosition(), glm::vec3(0, 0, 0));
}

TEST_F(GameState, FailedLoadsLeaveNoLevelAndKeepTheMenu) {
    auto bytes = writeLevel(smallLevel(LevelGame::TR2)).bytes;
    bytes.resize(bytes.size() / 2);
    std::string cut = writeTestBytes(bytes, "cut.tr2");
    std::string tr4 = writeTestBytes({'T', 'R', '4', 0, 1, 2, 3, 4}, "level.tr4");

    std::string folder = level + ".d";
    std::filesystem::create_directories(folder);
    std::string pipe = folder + "/pipe.tr2";
    unlink(pipe.c_str());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::string path;
        int result;
        std::string message;
    };
    const Case cases[] = {
        {tr4, -1, "No suitable loader for this level!"},
        {cut, -2, "Error loading level (3)..."},
        // Nothing to read: said with the path, not taken for a strange level.
        {level + ".missing", -1,
         "Could not open level file \"" + level + ".missing\"! (not found)"},
        {"\"" + level + "\"", -1, "Could not open level file \"\"" + level + "\"\"! (not found)"},
        {folder, -1, "Could not open level file \"" + folder + "\"! (a folder)"},
        {pipe, -1, "Could not open level file \"" + pipe + "\"! (not a regular file)"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Game::loadLevel(level), 0);
        Menu::setVisible(true);
        LogCapture log;
        EXPECT_EQ(Game::loadLevel(c.path), c.result) << c.path;
        EXPECT_TRUE(log.contains(c.message, LOG_ERROR)) << log.text();
        if (c.path != tr4) {
            EXPECT_FALSE(log.contains("No suitable loader")) << log.text();
        }
        EXPECT_FALSE(Game::isLoaded());
        EXPECT_TRUE(Menu::isVisible());
        EXPECT_EQ(getWorld().sizeRoom() + getWorld().sizeEntity() + getWorld().sizeMesh(), 0u);
        EXPECT_EQ(Camera::getPosition(), glm::vec3(0, 0, 0));
    }
}

// How far the camera moves in half a second.
float moved() {
    glm::vec3 before = Camera::getPosition();
    Camera::update(0.5f);
    return glm::length(Camera::getPosition() - before);
}

TEST_F(GameState, ActionsReachTheCameraOncePerHold) {
    // Held while no level is loaded: neither start nor end is remembered.
    Game::handleAction(ActionForward, false);
    ASSERT_EQ(Game::loadLevel(level), 0);
    Game::handleAction(ActionForward, true);
    EXPECT_EQ(moved(), 0.0f);

    Game::handleAction(ActionForward, false);
    float once = moved();
    EXPECT_GT(once, 0.0f);
    Game::handleAction(ActionForward, true);
    EXPECT_EQ(moved(), 0.0f);

    // Auto-repeat sends more starts; the camera sees one.
    Game::handleAction(ActionForward, false);
    Game::handleAction(ActionForward, false);
    Game::handleAction(ActionForward, false);
    EXPECT_FLOAT_EQ(moved(), once);
    Game::handleAction(ActionForward, true);
    Game::handleAction(ActionForward, true);
    EXPECT_EQ(moved(), 0.0f);

    // An end without its start does not reach the camera.
    Game::handleAction(ActionBackward, true);
    EXPECT_EQ(moved(), 0.0f);
}

TEST_F(GameState, MouseMotionTurnsTheCameraOnlyWithALevel) {
    glm::vec2 start = Camera::getRotation();
    Game::handleMouseMotion(10, 0, 100, 100);
    EXPECT_EQ(Camera::getRotation(), start);
    ASSERT_EQ(Game::loadLevel(level), 0);
    start = Camera::getRotation();
    Game::handleMouseMotion(10, 0, 100, 100);
    EXPECT_NE(Camera::getRotation(), start);
}

} // namespace
