#include "loader/LoaderTR3.h"

#include "RoomMesh.h"
#include "loader/LaraSkin.h"

namespace {

bool tr3Version(uint32_t v) {
    return (v == 0xFF080038) || (v == 0xFF180038);
}

} // namespace

int LoaderTR3::load(std::string f) {
    // Object textures come after the animated textures in TR3; Lara wears
    // her skin before what a frame draws is counted.
    return readLevel(f, tr3Version, tr2LevelSections(true), true, [] { dressLaraInSkin(); });
}

void LoaderTR3::loadRoomLights() {
    readRoomLights(recordsTR3);
}

void LoaderTR3::loadRoomDataEnd(short& alternateRoom, unsigned int& roomFlags) {
    LoaderTR2::loadRoomDataEnd(alternateRoom, roomFlags);
    require(3);
    file.readU8();
    file.readU8();
    file.readU8();
}

void LoaderTR3::loadRoomMesh(std::vector<IndexedRectangle>& rectangles,
                             std::vector<IndexedRectangle>& triangles,
                             unsigned short& numRectangles, unsigned short& numTriangles) {
    size_t firstRectangle = rectangles.size();
    size_t firstTriangle = triangles.size();
    LoaderTR2::loadRoomMesh(rectangles, triangles, numRectangles, numTriangles);

    // Bit 15 of a TR3 room face's texture word is not part of the number.
    for (size_t i = firstRectangle; i < rectangles.size(); i++)
        rectangles[i].texture &= 0x7FFF;
    for (size_t i = firstTriangle; i < triangles.size(); i++)
        triangles[i].texture &= 0x7FFF;
}
