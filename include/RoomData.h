#ifndef QUILLMOOR_ROOMDATA_H
#define QUILLMOOR_ROOMDATA_H

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "global/global.h"

// An axis-aligned box stored as its eight corners; corner 0 is the first point
// given, corner 7 the second. Containment needs a the minimum, b the maximum.
class BoundingBox {
public:
    BoundingBox(glm::vec3 a, glm::vec3 b) {
        corner[0] = glm::vec3(a.x, a.y, a.z);
        corner[1] = glm::vec3(b.x, a.y, a.z);
        corner[2] = glm::vec3(a.x, b.y, a.z);
        corner[3] = glm::vec3(a.x, a.y, b.z);
        corner[4] = glm::vec3(b.x, b.y, a.z);
        corner[5] = glm::vec3(a.x, b.y, b.z);
        corner[6] = glm::vec3(b.x, a.y, b.z);
        corner[7] = glm::vec3(b.x, b.y, b.z);
    }

    // Faces included; a NaN coordinate is never inside.
    bool inBox(glm::vec3 p) const {
        return (corner[0].y <= p.y) && (p.y <= corner[7].y) && inBoxPlane(p);
    }

    // Within the x and z ranges, whatever the height.
    bool inBoxPlane(glm::vec3 p) const {
        return (corner[0].x <= p.x) && (p.x <= corner[7].x) && (corner[0].z <= p.z) &&
               (p.z <= corner[7].z);
    }

    // Corner i (0 to 7) as numbered by the constructor; the view frustum tests
    // boxes corner by corner.
    glm::vec3 getCorner(int i) const {
        assertGreaterThanEqual(i, 0);
        assertLessThan(i, 8);
        return corner[i];
    }

    // Debug overlay: twelve edges in colorLine, eight corner points in colorDot.
    void display(glm::mat4 MVP, glm::vec3 colorLine, glm::vec3 colorDot) const;

private:
    glm::vec3 corner[8];
};

// One cell of a room's grid of 1024-unit sectors. Levels carry no sector data
// here, so no sector is ever made; the class keeps the room's sector queries
// well defined.
class Sector {
public:
    float getFloor() const { return floorHeight; }
    float getCeiling() const { return ceilingHeight; }
    bool isWall() const { return wall; }

private:
    float floorHeight = 0.0f;
    float ceilingHeight = 0.0f;
    bool wall = false;
};

// An opening of a room into the room behind it. The renderer walks portals from
// room to room to find what can be seen; the normal is kept as read but the
// walk does not need it.
class Portal {
public:
    Portal(int adjoiningRoom, glm::vec3 normal, glm::vec3 vertex1, glm::vec3 vertex2,
           glm::vec3 vertex3, glm::vec3 vertex4)
        : adjoiningRoom(adjoiningRoom), normal(normal) {
        vertices[0] = vertex1;
        vertices[1] = vertex2;
        vertices[2] = vertex3;
        vertices[3] = vertex4;
    }

    // As the level file gives it: not checked against the world's rooms.
    int getAdjoiningRoom() const { return adjoiningRoom; }

    // Stored as read; nothing needs it to walk portals.
    glm::vec3 getNormal() const { return normal; }

    // Corner i (0 to 3) in constructor order.
    glm::vec3 getVertex(int i) const {
        assertGreaterThanEqual(i, 0);
        assertLessThan(i, 4);
        return vertices[i];
    }

private:
    int adjoiningRoom;
    glm::vec3 normal;
    glm::vec3 vertices[4];
};

// A static mesh placed in a room, found by its object id on first display.
class StaticModel {
public:
    // position in level space; angle in radians about the vertical axis.
    StaticModel(glm::vec3 position, float angle, int staticMeshId);

    void display(glm::mat4 VP);

    int getStaticMeshId() const { return staticMeshId; }
    // Index into the world's static meshes, -1 while not found.
    int getCache() const { return cache; }
    glm::mat4 getModelMatrix() const { return modelMatrix; }

private:
    int staticMeshId;
    int cache;
    glm::mat4 modelMatrix;
    bool searched; // the id was looked up once; a missing mesh is not searched every frame
};

// A sprite of the world placed in a room; it turns with the camera's yaw.
class RoomSprite {
public:
    RoomSprite(glm::vec3 position, int spriteIndex)
        : position(position), spriteIndex(spriteIndex), reported(false) {}

    void display(glm::mat4 VP);

    glm::vec3 getPosition() const { return position; }
    int getSpriteIndex() const { return spriteIndex; }

private:
    glm::vec3 position;
    int spriteIndex;
    bool reported; // an index past the sprite list was logged
};

#endif
