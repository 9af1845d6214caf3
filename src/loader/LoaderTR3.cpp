#include "loader/LoaderTR3.h"

#include "RoomMesh.h"
#include "loader/LaraSkin.h"

namespace {

bool tr3Version(uint32_t v) {
    return (v == 0xFF080038) || (v == 0xFF180038);
}

} // namespace

int LoaderTR3::load(std::string f) {
    int result = openLevel(f, tr3Version);
    if (result != loadOk)
        return result;

    try {
        loadPalette();
        loadTextures();
        skip(4);

        loadRooms();
        loadFloorData();
        loadMeshes();
        loadMoveables();
        loadStaticMeshes();
        loadSprites();
        loadCameras();
        loadSoundSources();
        loadBoxesOverlapsZones();
        loadAnimatedTextures();
        // Object textures come after the animated textures in TR3.
        loadTextiles();
        loadItems();

        skip(8192);

        loadCinematicFrames();
        loadDemoData();
        loadSoundMap();
        loadSoundDetails();
        loadSampleIndices();
    } catch (FileEnded&) {
        return loadFileEnded;
    } catch (FileDamaged&) {
        return loadDamaged;
    }

    validateLevel();
    dressLaraInSkin();
    loadExternalSoundFile(f);
    return loadOk;
}

void LoaderTR3::loadRoomLights() {
    require(2 * 2 + 2);
    file.read16();
    file.read16();
    uint16_t n = file.readU16();
    require(uint64_t(n) * 24);
    for (unsigned int i = 0; i < n; i++) {
        file.read32();
        file.read32();
        file.read32();
        file.readU16();
        file.readU16();
        file.readU32();
        file.readU32();
    }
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
