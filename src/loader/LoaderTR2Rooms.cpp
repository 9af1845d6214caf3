#include "loader/LoaderTR2.h"

#include <algorithm>
#include <memory>

#include "Log.h"
#include "Room.h"
#include "RoomData.h"
#include "RoomMesh.h"
#include "World.h"

namespace {

// Deletes the static models of a room that was not finished.
struct ModelGuard {
    std::vector<StaticModel*> models;
    ~ModelGuard() {
        for (auto m : models)
            delete m;
    }
};

// What the rooms of a level drop for bad references, named a few times each.
struct RoomDrops {
    DropLog polygons, sprites, portals;
};

} // namespace

void LoaderTR2::loadRoomLights() {
    readRoomLights(3, 24);
}

void LoaderTR2::readRoomLights(unsigned int headerWords, uint64_t lightBytes) {
    require(headerWords * 2 + 2);
    for (unsigned int i = 0; i < headerWords; i++)
        file.read16();
    // The lights are not used: passed over whole.
    skip(uint64_t(readCount<uint16_t>(lightBytes)) * lightBytes);
}

void LoaderTR2::loadRoomStaticMeshes(std::vector<StaticModel*>& staticModels) {
    readRoomStaticMeshes(staticModels, 2);
}

void LoaderTR2::readRoomStaticMeshes(std::vector<StaticModel*>& staticModels,
                                     unsigned int droppedWords) {
    readRecords<uint16_t>(16 + 2 * droppedWords, [&](uint32_t) {
        glm::vec3 position = readPoint32();
        uint16_t rotation = file.readU16();
        for (unsigned int w = 0; w < droppedWords; w++)
            file.readU16();
        uint16_t id = file.readU16();
        staticModels.push_back(new StaticModel(position, quarterTurns(rotation), id));
    });
}

void LoaderTR2::loadRoomDataEnd(short& alternateRoom, unsigned int& roomFlags) {
    require(4);
    alternateRoom = file.read16();
    roomFlags = ((file.readU16() & 0x0001) != 0) ? 1 : 0;
}

void LoaderTR2::loadRoomVertex(RoomVertexTR2& vert) {
    require(12);
    vert.x = file.read16();
    vert.y = file.read16();
    vert.z = file.read16();
    vert.light1 = file.read16();
    vert.attributes = file.readU16();
    vert.light2 = file.read16();
}

void LoaderTR2::loadRoomMesh(std::vector<IndexedRectangle>& rectangles,
                             std::vector<IndexedRectangle>& triangles,
                             unsigned short& numRectangles, unsigned short& numTriangles) {
    // Quads and triangles: four or three corners, then the texture word.
    auto faces = [this](std::vector<IndexedRectangle>& list, unsigned int corners) {
        uint32_t n = readCount<uint16_t>(2 * (corners + 1));
        list.reserve(list.size() + n);
        for (uint32_t i = 0; i < n; i++) {
            uint16_t v[4] = {0, 0, 0, 0};
            for (unsigned int c = 0; c < corners; c++)
                v[c] = file.readU16();
            uint16_t texture = file.readU16();
            list.emplace_back(texture, v[0], v[1], v[2], v[3]);
        }
        return static_cast<unsigned short>(n);
    };
    numRectangles = faces(rectangles, 4);
    numTriangles = faces(triangles, 3);
}

void LoaderTR2::loadRooms() {
    require(2);
    uint16_t numRooms = file.readU16();

    std::vector<RoomVertexTR2> vertices;
    std::vector<IndexedRectangle> rectangles;
    std::vector<IndexedRectangle> triangles;
    std::vector<std::unique_ptr<Portal>> portals;
    RoomDrops drops;

    for (unsigned int i = 0; i < numRooms; i++) {
        require(5 * 4);
        int32_t xOffset = file.read32();
        int32_t zOffset = file.read32();
        file.read32();
        file.read32();
        file.readU32();
        glm::vec3 pos(xOffset, 0.0f, zOffset);

        // 8 bytes: the smallest room vertex of any game; each reader checks its own.
        uint16_t numVertices = static_cast<uint16_t>(readCount<uint16_t>(8));
        vertices.clear();
        vertices.reserve(numVertices);
        glm::vec3 bbox[2] = {glm::vec3(0.0f), glm::vec3(0.0f)};
        for (unsigned int v = 0; v < numVertices; v++) {
            RoomVertexTR2 vert{};
            loadRoomVertex(vert);
            glm::vec3 p(vert.x, vert.y, vert.z);
            if (v == 0) {
                bbox[0] = bbox[1] = p;
            } else {
                bbox[0] = glm::min(bbox[0], p);
                bbox[1] = glm::max(bbox[1], p);
            }
            vertices.push_back(vert);
        }
        bbox[0] += pos;
        bbox[1] += pos;

        rectangles.clear();
        triangles.clear();
        unsigned short numRectangles = 0, numTriangles = 0;
        loadRoomMesh(rectangles, triangles, numRectangles, numTriangles);

        // RoomMesh looks corners up by vertex number: drop faces naming none.
        auto badQuad = [&](const IndexedRectangle& r) {
            return (r.vertex1 >= numVertices) || (r.vertex2 >= numVertices) ||
                   (r.vertex3 >= numVertices) || (r.vertex4 >= numVertices);
        };
        auto badTriangle = [&](const IndexedRectangle& r) {
            return (r.vertex1 >= numVertices) || (r.vertex2 >= numVertices) ||
                   (r.vertex3 >= numVertices);
        };
        size_t before = rectangles.size() + triangles.size();
        rectangles.erase(std::remove_if(rectangles.begin(), rectangles.end(), badQuad),
                         rectangles.end());
        triangles.erase(std::remove_if(triangles.begin(), triangles.end(), badTriangle),
                        triangles.end());
        size_t dropped = before - rectangles.size() - triangles.size();
        if (dropped > 0)
            drops.polygons.drop() << "LoaderTR2: Room " << i << ": dropped " << dropped
                                  << " polygons naming vertices past its " << numVertices << "!\n";

        readRecords<uint16_t>(4, [&](uint32_t) {
            uint16_t vertex = file.readU16();
            uint16_t sprite = file.readU16();
            if (vertex >= numVertices) {
                drops.sprites.drop() << "LoaderTR2: Room " << i << ": sprite on vertex " << vertex
                                     << " past its " << numVertices << " vertices dropped!\n";
                return;
            }
            const RoomVertexTR2& v = vertices[vertex];
            pendingRoomSprites.push_back(
                {i, new RoomSprite(glm::vec3(v.x, v.y, v.z) + pos, sprite)});
        });

        portals.clear();
        uint32_t numPortals = readRecords<uint16_t>(32, [&](uint32_t) {
            uint16_t adjoiningRoom = file.readU16();
            glm::vec3 n[5];
            for (auto& c : n) {
                float x = file.read16();
                float y = file.read16();
                float z = file.read16();
                c = glm::vec3(x, y, z);
            }
            if (adjoiningRoom >= numRooms) {
                drops.portals.drop() << "LoaderTR2: Room " << i << ": portal into room "
                                     << adjoiningRoom << " of " << numRooms << " dropped!\n";
                return;
            }
            portals.push_back(
                std::make_unique<Portal>(adjoiningRoom, n[0], n[1], n[2], n[3], n[4]));
        });

        require(4);
        uint16_t numZSectors = file.readU16();
        uint16_t numXSectors = file.readU16();
        skip(uint64_t(numZSectors) * numXSectors * 8);

        loadRoomLights();

        ModelGuard models;
        loadRoomStaticMeshes(models.models);

        short alternateRoom = -1;
        unsigned int flags = 0;
        loadRoomDataEnd(alternateRoom, flags);

        auto box = new BoundingBox(bbox[0], bbox[1]);
        auto mesh = new RoomMesh(vertices, rectangles, triangles);
        auto room =
            new Room(pos, box, mesh, flags, alternateRoom, numXSectors, numZSectors, int(i));
        for (auto& p : portals)
            room->addPortal(p.release());
        for (auto m : models.models)
            room->addModel(m);
        models.models.clear();
        getWorld().addRoom(room);

        if ((numPortals == 0) && (numVertices == 0) && (numRectangles == 0) && (numTriangles == 0))
            Log::get(LOG_DEBUG) << "LoaderTR2: Room " << i << " seems invalid: " << numPortals
                                << "p " << numRectangles << "r " << numTriangles << "t "
                                << numVertices << "v\n";
    }

    drops.polygons.more("LoaderTR2: ") << " more Rooms dropped polygons naming missing vertices!\n";
    drops.sprites.more("LoaderTR2: ") << " more room sprites on missing vertices dropped!\n";
    drops.portals.more("LoaderTR2: ") << " more portals into missing rooms dropped!\n";

    logSummary(numRooms, " Rooms!", "No Rooms in this Level?!");
}
