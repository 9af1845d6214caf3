#ifndef QUILLMOOR_ROOM_H
#define QUILLMOOR_ROOM_H

#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "RoomData.h"
#include "RoomMesh.h"

// One room of the level: its place, geometry, box, portals, the static models
// and sprites standing in it, and its (always empty) grid of sectors.
class Room {
public:
    // Takes ownership of the box and the mesh; position has y 0.
    Room(glm::vec3 position, BoundingBox* boundingBox, RoomMesh* roomMesh, unsigned int flags,
         int alternateRoom, int xSectorCount, int zSectorCount, int roomIndex);
    ~Room();

    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;

    // The room owns what it is given.
    void addPortal(Portal* p);
    void addModel(StaticModel* s);
    void addSprite(RoomSprite* s);

    // Prepares the room's mesh (see RoomMesh::prepare).
    void prepare();
    void prepare(CappedLog& skippedLines);
    void display(glm::mat4 VP);

    int getIndex() const { return roomIndex; }
    BoundingBox& getBoundingBox() { return *boundingBox; }
    RoomMesh& getRoomMesh() { return *roomMesh; }
    glm::vec3 getPosition() const { return position; }
    glm::mat4 getModelMatrix() const { return modelMatrix; }
    unsigned int getFlags() const { return flags; }
    int getAlternateRoom() const { return alternateRoom; }
    int getXSectorCount() const { return xSectorCount; }
    int getZSectorCount() const { return zSectorCount; }

    unsigned long sizePortals() const { return portals.size(); }
    Portal& getPortal(unsigned long i) { return *portals.at(i); }
    unsigned long sizeModels() const { return staticModels.size(); }
    StaticModel& getModel(unsigned long i) { return *staticModels.at(i); }
    unsigned long sizeSprites() const { return roomSprites.size(); }
    RoomSprite& getSprite(unsigned long i) { return *roomSprites.at(i); }

    // Sector index under (x, z), -1 when negative; not tested against the grid.
    long getSector(float x, float z);
    // Also writes the sector's heights when it exists.
    long getSector(float x, float z, float* floor, float* ceiling);
    // Writes the floor height under (x, z) when there is a sector there.
    void getHeightAtPosition(float x, float* y, float z);
    bool isWall(unsigned long sector);

    // Adjoining room of the first portal the line through both points crosses,
    // -1 when none.
    int getAdjoiningRoom(float x, float y, float z, float x2, float y2, float z2);

    static bool getShowBoundingBox() { return showBoundingBox; }
    static void setShowBoundingBox(bool s) { showBoundingBox = s; }
    static bool getShowRoomGeometry() { return showRoomGeometry; }
    static void setShowRoomGeometry(bool s) { showRoomGeometry = s; }
    static bool getShowRoomModels() { return showRoomModels; }
    static void setShowRoomModels(bool s) { showRoomModels = s; }
    static bool getShowRoomSprites() { return showRoomSprites; }
    static void setShowRoomSprites(bool s) { showRoomSprites = s; }

private:
    glm::vec3 position;
    glm::mat4 modelMatrix;
    std::unique_ptr<BoundingBox> boundingBox;
    std::unique_ptr<RoomMesh> roomMesh;
    unsigned int flags;
    int alternateRoom;
    int xSectorCount;
    int zSectorCount;
    int roomIndex;
    std::vector<std::unique_ptr<RoomSprite>> roomSprites;
    std::vector<std::unique_ptr<StaticModel>> staticModels;
    std::vector<std::unique_ptr<Portal>> portals;
    std::vector<std::unique_ptr<Sector>> sectors;

    static bool showBoundingBox;
    static bool showRoomGeometry;
    static bool showRoomModels;
    static bool showRoomSprites;
};

#endif
