#include "Room.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/intersect.hpp>

#include "Camera.h"
#include "Log.h"
#include "Sprite.h"
#include "StaticMesh.h"
#include "World.h"
#include "global/global.h"

bool Room::showBoundingBox = false;
bool Room::showRoomGeometry = true;
bool Room::showRoomModels = true;
bool Room::showRoomSprites = true;

Room::Room(glm::vec3 position, BoundingBox* boundingBox, RoomMesh* roomMesh, unsigned int flags,
           int alternateRoom, int xSectorCount, int zSectorCount, int roomIndex)
    : position(position), modelMatrix(glm::translate(glm::mat4(1.0f), position)),
      boundingBox(boundingBox), roomMesh(roomMesh), flags(flags), alternateRoom(alternateRoom),
      xSectorCount(xSectorCount), zSectorCount(zSectorCount), roomIndex(roomIndex) {}

Room::~Room() {
    destroyBackToFront(sectors);
    destroyBackToFront(portals);
    destroyBackToFront(staticModels);
    destroyBackToFront(roomSprites);
    roomMesh.reset();
    boundingBox.reset();
}

// Sectors are 1024 units square, rows of zSectorCount along x. Computed in 64
// bits so a large grid cannot overflow.
long Room::getSector(float x, float z) {
    const long dx = static_cast<long>(static_cast<int>(x)) - static_cast<int>(position.x);
    const long dz = static_cast<long>(static_cast<int>(z)) - static_cast<int>(position.z);
    const long s = (dx / 1024) * zSectorCount + dz / 1024;
    return (s < 0) ? -1 : s;
}

void Room::getHeightAtPosition(float x, float* y, float z) {
    const long s = getSector(x, z);
    if ((s >= 0) && (static_cast<unsigned long>(s) < sectors.size()))
        *y = sectors[static_cast<unsigned long>(s)]->getFloor();
}

bool Room::isWall(unsigned long sector) {
    assertLessThan(sector, sectors.size());
    return (sector > 0) && sectors[sector]->isWall();
}

// Writes the heights only for a sector that exists; the level readers never
// fill the grid, so for now the outputs stay as they were.
long Room::getSector(float x, float z, float* floor, float* ceiling) {
    assertTrue(floor != nullptr);
    assertTrue(ceiling != nullptr);
    const long s = getSector(x, z);
    if ((s >= 0) && (static_cast<unsigned long>(s) < sectors.size())) {
        *floor = sectors[static_cast<unsigned long>(s)]->getFloor();
        *ceiling = sectors[static_cast<unsigned long>(s)]->getCeiling();
    }
    return s;
}

// Each item is owned before its list grows: a list that cannot grow does
// not lose it.
void Room::addPortal(Portal* p) {
    portals.push_back(std::unique_ptr<Portal>(p));
}

void Room::addModel(StaticModel* s) {
    staticModels.push_back(std::unique_ptr<StaticModel>(s));
}

void Room::addSprite(RoomSprite* s) {
    roomSprites.push_back(std::unique_ptr<RoomSprite>(s));
}

void Room::prepare() {
    roomMesh->prepare();
}

void Room::prepare(CappedLog& skippedLines) {
    roomMesh->prepare(skippedLines);
}

void Room::display(glm::mat4 VP) {
    if (showRoomGeometry)
        roomMesh->display(VP * modelMatrix);

    // Models, sprites and the box carry absolute positions: they get VP.
    if (showRoomModels) {
        for (auto& model : staticModels)
            model->display(VP);
    }
    if (showRoomSprites) {
        for (auto& sprite : roomSprites)
            sprite->display(VP);
    }
    if (showBoundingBox)
        boundingBox->display(VP, glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(1.0f, 0.0f, 1.0f));
}

int Room::getAdjoiningRoom(float x, float y, float z, float x2, float y2, float z2) {
    const glm::vec3 orig(x, y, z);
    const glm::vec3 dir(x2 - x, y2 - y, z2 - z);
    glm::vec3 hit;
    // Portal corners run around the quad, so (0, 1, 2) and (0, 2, 3) cover it.
    for (auto& portal : portals) {
        const glm::vec3 v0 = portal->getVertex(0);
        const glm::vec3 v1 = portal->getVertex(1);
        const glm::vec3 v2 = portal->getVertex(2);
        const glm::vec3 v3 = portal->getVertex(3);
        if (glm::intersectLineTriangle(orig, dir, v0, v1, v2, hit) ||
            glm::intersectLineTriangle(orig, dir, v0, v2, v3, hit))
            return portal->getAdjoiningRoom();
    }
    return -1;
}

StaticModel::StaticModel(glm::vec3 position, float angle, int staticMeshId)
    : staticMeshId(staticMeshId), cache(-1), searched(false) {
    const glm::mat4 identity(1.0f);
    modelMatrix = glm::translate(identity, glm::vec3(position.x, -position.y, position.z)) *
                  glm::rotate(identity, angle, glm::vec3(0.0f, 1.0f, 0.0f));
}

void StaticModel::display(glm::mat4 VP) {
    World& world = getWorld();
    if ((cache < 0) && !searched) {
        // The last static mesh with the id wins. The world's lists do not change
        // while the level is loaded, so a missing id is looked up only once.
        for (unsigned long i = 0; i < world.sizeStaticMesh(); i++) {
            if (world.getStaticMesh(i)->getID() == staticMeshId)
                cache = static_cast<int>(i);
        }
        searched = true;
        if (cache < 0)
            Log::get(LOG_DEBUG) << "StaticModel: no static mesh with id " << staticMeshId
                                << ", not drawn\n";
    }
    if (cache < 0)
        return;
    world.getStaticMesh(static_cast<unsigned long>(cache))->display(VP * modelMatrix);
}

void RoomSprite::display(glm::mat4 VP) {
    World& world = getWorld();
    if ((spriteIndex < 0) || (static_cast<unsigned long>(spriteIndex) >= world.sizeSprite())) {
        if (!reported) {
            Log::get(LOG_DEBUG) << "RoomSprite: sprite " << spriteIndex << " does not exist ("
                                << world.sizeSprite() << " sprites), not drawn\n";
            reported = true;
        }
        return;
    }
    // Turns with the camera's yaw only, never its pitch.
    const glm::mat4 identity(1.0f);
    const glm::mat4 model =
        glm::translate(identity, glm::vec3(position.x, -position.y, position.z)) *
        glm::rotate(identity, Camera::getRotation().x, glm::vec3(0.0f, 1.0f, 0.0f));
    world.getSprite(static_cast<unsigned long>(spriteIndex))->display(VP * model);
}
