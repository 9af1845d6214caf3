#include "Game.h"

#include <memory>
#include <new>

#include <glm/vec3.hpp>

#include "Camera.h"
#include "Entity.h"
#include "Log.h"
#include "Menu.h"
#include "Mesh.h"
#include "Render.h"
#include "Room.h"
#include "SoundManager.h"
#include "TextureManager.h"
#include "World.h"
#include "loader/Loader.h"
#include "utils/memoryReserve.h"

bool Game::mLoaded = false;
long Game::mLara = -1;
bool Game::activeEvents[ActionEventCount] = {false};

int Game::loadLevel(const std::string& level) {
    // Under a memory limit a load within the level's budget can still find
    // no memory, from its first line on: it fails like any other, with
    // nothing of it left, and its handler allocates nothing.
    OwnCatchScope ownCatch;
    try {
        destroy();
        Log::get(LOG_INFO) << "Loading " << level << '\n';
        return readLevel(level);
    } catch (std::bad_alloc&) {
        destroy();
        Log::outOfMemory(LOG_ERROR, {"Out of memory loading level \"", level.c_str(), "\"!"});
        return -3;
    }
}

int Game::readLevel(const std::string& level) {
    std::string unreadable;
    std::unique_ptr<Loader> loader = Loader::createLoader(level, &unreadable);
    if (!unreadable.empty()) {
        Log::get(LOG_ERROR) << "Could not open level file \"" << level << "\"! (" << unreadable
                            << ")" << '\n';
        return -1;
    }
    if (!loader) {
        Log::get(LOG_ERROR) << "No suitable loader for this level!\n";
        return -1;
    }

    int error = loader->load(level);
    loader.reset();
    if (error != 0) {
        Log::get(LOG_ERROR) << "Error loading level (" << error << ")...\n";
        destroy();
        return -2;
    }

    // Meshes need only the tiles and palette the reader stored, not the GPU textures.
    CappedLog meshLines(LOG_DEBUG, "Mesh: ", " more meshes skipped polygons\n");
    CappedLog roomLines(LOG_DEBUG, "RoomMesh: ", " more rooms skipped polygons\n");
    for (unsigned long i = 0; i < getWorld().sizeMesh(); i++)
        getWorld().getMesh(i)->prepare(meshLines);
    meshLines.close();
    for (unsigned long i = 0; i < getWorld().sizeRoom(); i++)
        getWorld().getRoom(i)->prepare(roomLines);
    roomLines.close();
    SoundManager::prepareSources();
    TextureManager::prepare();

    mLoaded = true;
    Render::setMode(RenderMode::Texture);
    Menu::setVisible(false);

    if (mLara == -1) {
        Log::get(LOG_WARNING) << "Can't find Lara entity in level?!\n";
    } else {
        glm::vec3 p = getLara()->getPosition();
        Camera::setPosition(glm::vec3(p.x, p.y + (-1024.0f), p.z));
    }
    return 0;
}

void Game::destroy() {
    mLoaded = false;
    mLara = -1;
    for (auto& active : activeEvents)
        active = false;

    Render::setMode(RenderMode::Splash);
    Camera::reset();
    Render::clearRoomList();
    SoundManager::clear();
    TextureManager::clear();
    getWorld().destroy();
}

// Input reaches the camera only while a level is shown. Each action is passed
// on once when it starts and once when it ends: keyboard auto-repeat sends
// further starts, and a release may arrive without its press (a key held
// while the level was loading). Nothing is remembered while no level is
// loaded, so an end arriving after the next load does not reach the camera.
//
// The held state lives in activeEvents, which destroy() clears with the
// level; the camera's own motion state is reset there too.
void Game::handleAction(ActionEvents action, bool isFinished) {
    assertLessThan(action, ActionEventCount);
    if (!mLoaded)
        return;

    if (!isFinished) {
        if (!activeEvents[action])
            Camera::handleAction(action, false);
        activeEvents[action] = true;
    } else {
        if (activeEvents[action])
            Camera::handleAction(action, true);
        activeEvents[action] = false;
    }
}

void Game::handleMouseMotion(int xrel, int yrel, int xabs, int yabs) {
    (void)xabs;
    (void)yabs;
    if (mLoaded)
        Camera::handleMouseMotion(xrel, yrel);
}

void Game::handleControllerAxis(float value, KeyboardButton axis) {
    if (mLoaded)
        Camera::handleControllerAxis(value, axis);
}

// The readers name Lara while they fill the world; the index is only used
// after a successful load. Both accessors check it against the world, so a
// stale index from an emptied world cannot be followed.
Entity* Game::getLara() {
    assertGreaterThanEqual(mLara, 0);
    assertLessThan(mLara, getWorld().sizeEntity());
    return getWorld().getEntity(static_cast<unsigned long>(mLara));
}

void Game::setLara(long lara) {
    assertGreaterThanEqual(lara, 0);
    assertLessThan(lara, getWorld().sizeEntity());
    mLara = lara;
}
