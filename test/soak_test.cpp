// Many level loads in one process with a real GL context: nothing of a level
// may stay behind once the next one replaces it, neither heap memory nor GL
// textures and buffers. And the program's frame, drawn again and again with
// nothing happening, keeps the heap flat under every video driver (ctest runs
// it once more under SDL's offscreen driver, whose surface cannot present).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime (its header does not come with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#else
#include <malloc.h>
#endif

#include "support/GLHooks.h"
#include "Game.h"
#include "Log.h"
#include "Menu.h"
#include "Render.h"
#include "RunTime.h"
#include "UI.h"
#include "UserFolders.h"
#include "World.h"
#include "support/GLTestContext.h"
#include "support/LevelWriter.h"
#include "support/TestData.h"
#include "support/TestHelpers.h"
#include "system/Sound.h"
#include "system/Window.h"

namespace {

constexpr int rounds = 50; // about 20 s plain, 45 s under the sanitizers

// Small, so the software GL driver draws the frames quickly; the first opening
// of the process sets it.
const glm::ivec2 soakWindow(320, 240);

// Idle frames: a few first, in which the GUI lays out its windows and the GL
// driver makes its buffers, then two measured halves. With a GL driver that
// kept every frame the menu's low point rose by about 28 MB from one half to
// the next.
constexpr int warmUpFrames = 30;
constexpr int idleHalfFrames = 200;
constexpr size_t idleGrowth = 8u << 20;

#if defined(__SANITIZE_ADDRESS__)
size_t heapInUse() {
    return __sanitizer_get_current_allocated_bytes();
}
#else
size_t heapInUse() {
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}
#endif

// The writer's small level of a game, with one item, as dir/name; empty when
// it cannot be written.
std::string writeSmallLevel(const std::string& dir, LevelGame game, const char* name) {
    LevelDescription d = smallLevel(game);
    d.items.push_back({0, 0, 512, 0, 512, 0});
    std::string path = dir + "/" + name;
    return writeFile(path, writeLevel(d).bytes) ? path : std::string();
}

// The level of every game: the real file, or the writer's small level when
// the real one is absent.
std::vector<std::string> soakLevels(const std::string& dir) {
    struct Candidate {
        const char* relative;
        LevelGame game;
        const char* name;
    };
    const Candidate candidates[] = {
        {"tr1/LEVEL2_DEMO.PHD", LevelGame::TR1, "soak.phd"},
        {"tr2/WALL.TR2", LevelGame::TR2, "soak.tr2"},
        {"tr3/JUNGLE.TR2", LevelGame::TR3, "soak3.tr2"},
    };
    std::vector<std::string> paths;
    for (const Candidate& c : candidates) {
        std::string path = testDataPath(c.relative);
        if (path.empty())
            path = writeSmallLevel(dir, c.game, c.name);
        if (path.empty())
            return {};
        paths.push_back(path);
    }
    return paths;
}

// Bytes the log may grow by for the lines written in between: the log keeps
// its most recent lines for the console.
size_t logBytesSince(unsigned long first) {
    size_t bytes = 0;
    for (unsigned long i = std::max(first, Log::firstKept()); i < Log::size(); i++)
        bytes += sizeof(LogEntry) + Log::getEntry(i).text.capacity() + 32;
    return bytes;
}

TEST(Soak, RepeatedLoadsLeaveNoMemoryOrGLObjectsBehind) {
    QUILLMOOR_REQUIRE_GL(soakWindow);
    ASSERT_TRUE(GLHooks::install());
    Sound::initialize(); // silent device in the test environment; the loads work without it

    char dir[] = "/tmp/quillmoor-soak-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::vector<std::string> levels = soakLevels(dir);
    ASSERT_EQ(levels.size(), 3u);

    Game::destroy();
    const size_t textures = GLHooks::liveTextures();
    const size_t buffers = GLHooks::liveBuffers();

    size_t heapFirst = 0;
    unsigned long logFirst = 0;
    for (int round = 0; round < rounds; round++) {
        for (size_t l = 0; l < levels.size(); l++) {
            ASSERT_EQ(Game::loadLevel(levels[l]), 0) << levels[l];
            ASSERT_GT(GLHooks::liveTextures(), textures) << "the level made no textures?";
            ASSERT_GT(GLHooks::liveBuffers(), buffers) << "the level made no buffers?";
            ASSERT_GT(getWorld().sizeRoom(), 0u);

            if ((round == 0) && (l + 1 == levels.size())) {
                heapFirst = heapInUse();
                logFirst = Log::size();
            }
            if ((round == rounds - 1) && (l + 1 == levels.size())) {
                size_t heapLast = heapInUse();
                size_t margin = (1u << 20) + logBytesSince(logFirst);
                EXPECT_LE(heapLast, heapFirst + margin)
                    << "heap in use after the first load of " << levels[l] << ": " << heapFirst
                    << " bytes, after the last: " << heapLast;
            }

            Game::destroy();
            ASSERT_EQ(GLHooks::liveTextures(), textures)
                << "round " << round << ", after " << levels[l];
            ASSERT_EQ(GLHooks::liveBuffers(), buffers)
                << "round " << round << ", after " << levels[l];
        }
    }

    for (const char* name : {"soak.phd", "soak.tr2", "soak3.tr2"})
        std::remove((std::string(dir) + "/" + name).c_str());
    rmdir(dir);
}

// The frame of the program's main loop.
void programFrame() {
    Window::eventHandling();
    Render::display();
    UI::display();
    Window::swapBuffers();
    RunTime::updateFPS();
}

// The least heap in use over `frames` frames.
size_t lowestHeapOver(int frames) {
    size_t lowest = SIZE_MAX;
    for (int i = 0; i < frames; i++) {
        programFrame();
        lowest = std::min(lowest, heapInUse());
    }
    return lowest;
}

// The heap's low point over the later idle frames is within idleGrowth (and
// what the log kept meanwhile) of the one over the earlier frames. Low points,
// as a GL driver that keeps frames gives some back now and then.
void expectFlatOverIdleFrames(const char* shown) {
    for (int i = 0; i < warmUpFrames; i++)
        programFrame();
    unsigned long logFirst = Log::size();
    size_t earlier = lowestHeapOver(idleHalfFrames);
    size_t later = lowestHeapOver(idleHalfFrames);
    EXPECT_LE(later, earlier + idleGrowth + logBytesSince(logFirst))
        << shown << " under the " << GLTestContext::videoDriver()
        << " driver: the least heap in use over " << idleHalfFrames << " frames was " << earlier
        << " bytes, over the next " << idleHalfFrames << " " << later;
}

// The program as it starts with a fresh home folder (the menu over the splash
// picture), then with a level shown.
TEST(Soak, IdleFramesKeepTheHeapFlat) {
    QUILLMOOR_REQUIRE_GL(soakWindow);
    Sound::initialize(); // silent device in the test environment; the camera places the listener
    RunTime::initialize();
    const std::string home = tempDir("test-soak", "idle");
    RunTime::setBaseDir(home);
    RunTime::setPakDir(home + "/paks");
    RunTime::setDataDir(home + "/data");
    ASSERT_EQ(loadSplashPicture(), 0);
    ASSERT_EQ(UI::initialize(), 0);
    Game::destroy();
    Menu::setVisible(true);

    expectFlatOverIdleFrames("the menu");

    std::string level = writeSmallLevel(home, LevelGame::TR2, "idle.tr2");
    ASSERT_FALSE(level.empty());
    ASSERT_EQ(Game::loadLevel(level), 0);
    expectFlatOverIdleFrames("a level");
    Game::destroy();
}

} // namespace
