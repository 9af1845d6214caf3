/*
 * Reads the room section of a TR2 level and builds one Room per record, in file order: header and
 * vertices, faces, sprites, portals, then sectors, lights, statics and the closing words.
 * RoomParts holds one room's pieces while they are read, and addRoom hands them to a Room that
 * goes to the World. RoomDrops lives across all rooms: it sums placed statics, sprites and portals
 * against the level's input limits and logs references that were dropped. loadRoomLights,
 * loadRoomDataEnd and loadRoomMesh are the steps LoaderTR3 replaces.
 */
#include "loader/LoaderTR2.h"

#include <memory>

#include "Log.h"
#include "Room.h"
#include "RoomData.h"
#include "RoomMesh.h"
#include "World.h"
#include "loader/LevelMemory.h"
#include "loader/LevelFaces.h"

namespace {

// Deletes the static models of a room that was not finished.
struct ModelGuard {
    std::vector<StaticModel*> models;
    // Any model still listed here is deleted. addRoom clears the list once the Room has the
    // models, so only the models of a room left unfinished are freed.
    ~ModelGuard() {
        for (auto m : models)
            delete m;
    }
};

} // namespace

void LoaderTR2::loadRoomLights() {
    readRoomLights(recordsTR2);
}

void LoaderTR2::readRoomLights(const LevelRecords& records) {
    unsigned int headerWords = records.roomLightHeaderWords;
    // The header words are two bytes each, plus the two-byte light count: three header words need
    // 8 bytes.
    require(headerWords * 2 + 2);
    // The header words are discarded. The light count times the record size is then skipped in 64
    // bits, so even 65535 large records cannot overflow.
    for (unsigned int i = 0; i < headerWords; i++)
        file.read16();
    // The lights are not used: passed over whole.
    skip(uint64_t(readCount<uint16_t>(records.roomLight, recordMemory::none)) * records.roomLight);
}

void LoaderTR2::loadRoomStaticMeshes(std::vector<StaticModel*>& staticModels) {
    readRoomStaticMeshes(staticModels, recordsTR2);
}

void LoaderTR2::readRoomStaticMeshes(std::vector<StaticModel*>& staticModels,
                                     const LevelRecords& records) {
    readRecords<uint16_t>(records.roomStatic(), recordMemory::roomStatic, [&](uint32_t) {
        // Each static is a 32-bit point, a rotation word, the game's intensity words (read and
        // dropped), then the model id.
        glm::vec3 position = readPoint32();
        uint16_t rotation = file.readU16();
        for (unsigned int w = 0; w < records.roomStaticIntensityWords; w++)
            file.readU16();
        uint16_t id = file.readU16();
        // The unique_ptr frees the model if push_back throws. After release the vector, which is
        // the room's ModelGuard, owns it.
        std::unique_ptr<StaticModel> model(new StaticModel(position, quarterTurns(rotation), id));
        staticModels.push_back(model.get());
        model.release();
    });
}

void LoaderTR2::loadRoomDataEnd(short& alternateRoom, unsigned int& roomFlags) {
    require(4);
    alternateRoom = file.read16();
    // Only bit 0 of the flags word is kept: 0x0009 gives 1 and 0x0008 gives 0.
    roomFlags = ((file.readU16() & 0x0001) != 0) ? 1 : 0;
}

void LoaderTR2::loadRoomVertex(RoomVertexTR2& vert) {
    // The whole record is checked once, then its six words are read in file order.
    require(recordsTR2.roomVertex);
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
    // TR2 texture words are used as they are. LoaderTR3 masks bit 15 after this runs.
    auto texture = [](uint16_t t) { return t; };
    numRectangles =
        static_cast<unsigned short>(readCount<uint16_t>(LevelRecords::quad, recordMemory::quad));
    readFaces(file, numRectangles, 4, rectangles, texture);
    numTriangles = static_cast<unsigned short>(
        readCount<uint16_t>(LevelRecords::triangle, recordMemory::triangle));
    readFaces(file, numTriangles, 3, triangles, texture);
}

// One room, read part by part in the order of its record.
struct LoaderTR2::RoomParts {
    unsigned int index = 0;
    glm::vec3 pos{0.0f};
    std::vector<RoomVertexTR2> vertices;
    glm::vec3 bbox[2] = {glm::vec3(0.0f), glm::vec3(0.0f)};
    std::vector<IndexedRectangle> rectangles, triangles;
    unsigned short numRectangles = 0, numTriangles = 0;
    std::vector<std::unique_ptr<Portal>> portals;
    uint32_t numPortals = 0;
    uint16_t numZSectors = 0, numXSectors = 0;
    ModelGuard models;
    short alternateRoom = -1;
    unsigned int flags = 0;
};

// What the rooms of a level drop for bad references, named a few times each,
// and what they place, counted against the level's figures.
struct LoaderTR2::RoomDrops {
    uint64_t placedStatics = 0, placedSprites = 0, placedPortals = 0;
    DropLog polygons{"LoaderTR2: ", " more Rooms dropped polygons naming missing vertices!\n"};
    DropLog sprites{"LoaderTR2: ", " more room sprites on missing vertices dropped!\n"};
    DropLog portals{"LoaderTR2: ", " more portals into missing rooms dropped!\n"};
    // Rooms with nothing in them: noted, not dropped.
    CappedLog empty{LOG_DEBUG, "LoaderTR2: ", " more Rooms seem invalid!\n"};
    // The closing lines, in this order, also when a failed load leaves early.
    ~RoomDrops() { close(); }
    void close() {
        polygons.close();
        sprites.close();
        portals.close();
        empty.close();
    }
};

void LoaderTR2::loadRooms() {
    // Rooms differ in size: each checks its own parts against the file.
    uint16_t numRooms = static_cast<uint16_t>(
        readCount<uint16_t>(0, recordMemory::room, {inputLimits::levelRooms, "rooms"}));

    RoomDrops drops;
    // The steps must run in this order because each reads the next part of the room record.
    for (unsigned int i = 0; i < numRooms; i++) {
        RoomParts room;
        room.index = i;
        readRoomVertices(room);
        readRoomFaces(room, drops);
        readRoomSprites(room, drops);
        readRoomPortals(room, numRooms, drops);
        readRoomContents(room, drops);
        addRoom(room, drops);
    }

    // The drop counts are closed here so their lines come before the summary. The destructor
    // covers a load that leaves early.
    drops.close();

    logSummary(numRooms, " Rooms!", "No Rooms in this Level?!");
}

void LoaderTR2::readRoomVertices(RoomParts& room) {
    require(LevelRecords::roomHeader);
    // Only the x and z offsets are kept; the room's y is 0. The three 32-bit words after them are
    // read and discarded.
    int32_t xOffset = file.read32();
    int32_t zOffset = file.read32();
    file.read32();
    file.read32();
    file.readU32();
    room.pos = glm::vec3(xOffset, 0.0f, zOffset);

    // The smallest room vertex of any game; each vertex reader checks its own.
    // The vertices are not kept once the room is made, but they are claimed:
    // a sparse file of many rooms full of them would otherwise take its
    // time by its apparent size.
    uint16_t numVertices =
        static_cast<uint16_t>(readCount<uint16_t>(recordsTR1.roomVertex, recordMemory::roomVertex));
    room.vertices.reserve(numVertices);
    for (unsigned int v = 0; v < numVertices; v++) {
        RoomVertexTR2 vert{};
        loadRoomVertex(vert);
        glm::vec3 p(vert.x, vert.y, vert.z);
        // The first vertex sets both corners. The box is built in room space and then moved by the
        // room's offset. A room with no vertices gets a box at its offset.
        if (v == 0) {
            room.bbox[0] = room.bbox[1] = p;
        } else {
            room.bbox[0] = glm::min(room.bbox[0], p);
            room.bbox[1] = glm::max(room.bbox[1], p);
        }
        room.vertices.push_back(vert);
    }
    room.bbox[0] += room.pos;
    room.bbox[1] += room.pos;
}

void LoaderTR2::readRoomFaces(RoomParts& room, RoomDrops& drops) {
    loadRoomMesh(room.rectangles, room.triangles, room.numRectangles, room.numTriangles);

    // RoomMesh looks corners up by vertex number: drop faces naming none.
    size_t numVertices = room.vertices.size();
    // A face is dropped if any corner index is at or past the vertex count. With 10 vertices, a
    // face naming vertex 10 goes.
    size_t dropped =
        dropFacesPast(room.rectangles, numVertices) + dropFacesPast(room.triangles, numVertices);
    if (dropped > 0)
        drops.polygons.drop() << "LoaderTR2: Room " << room.index << ": dropped " << dropped
                              << " polygons naming vertices past its " << numVertices << "!\n";
}

void LoaderTR2::readRoomSprites(RoomParts& room, RoomDrops& drops) {
    uint32_t n =
        readRoomCount(LevelRecords::roomSprite, recordMemory::roomSprite, drops.placedSprites,
                      {inputLimits::levelRoomSprites, "sprites placed"});
    for (uint32_t i = 0; i < n; i++) {
        uint16_t vertex = file.readU16();
        uint16_t sprite = file.readU16();
        // The sprite sits at its vertex plus the room offset. Sprites on a missing vertex are
        // skipped, but their two words have already been read.
        if (vertex >= room.vertices.size()) {
            drops.sprites.drop() << "LoaderTR2: Room " << room.index << ": sprite on vertex "
                                 << vertex << " past its " << room.vertices.size()
                                 << " vertices dropped!\n";
            continue;
        }
        const RoomVertexTR2& v = room.vertices[vertex];
        std::unique_ptr<RoomSprite> owned(
            new RoomSprite(glm::vec3(v.x, v.y, v.z) + room.pos, sprite));
        // The sprite is queued with its room's index. The pending list owns it from here.
        pendingRoomSprites.push_back({room.index, owned.get()});
        owned.release();
    }
}

void LoaderTR2::readRoomPortals(RoomParts& room, unsigned int numRooms, RoomDrops& drops) {
    room.numPortals = readRoomCount(LevelRecords::portal, recordMemory::portal, drops.placedPortals,
                                    {inputLimits::levelPortals, "portals"});
    for (uint32_t i = 0; i < room.numPortals; i++) {
        uint16_t adjoiningRoom = file.readU16();
        glm::vec3 n[5];
        // All five points are read before the room check, so a dropped portal still leaves the
        // file at the next record.
        for (auto& c : n) {
            float x = file.read16();
            float y = file.read16();
            float z = file.read16();
            c = glm::vec3(x, y, z);
        }
        // numPortals keeps the file's count, including dropped portals, and the empty-room check
        // uses that count.
        if (adjoiningRoom >= numRooms) {
            drops.portals.drop() << "LoaderTR2: Room " << room.index << ": portal into room "
                                 << adjoiningRoom << " of " << numRooms << " dropped!\n";
            continue;
        }
        room.portals.push_back(
            std::make_unique<Portal>(adjoiningRoom, n[0], n[1], n[2], n[3], n[4]));
    }
}

// The count is added to a total that runs across every room. The level fails on the room whose
// count takes the total past the limit.
uint32_t LoaderTR2::readRoomCount(uint64_t recordBytes, uint64_t heldBytes, uint64_t& total,
                                  const CountLimit& limit) {
    uint32_t n = readCount<uint16_t>(recordBytes, heldBytes);
    total += n;
    requireWithin(total, limit);
    return n;
}

void LoaderTR2::readRoomContents(RoomParts& room, RoomDrops& drops) {
    require(4);
    room.numZSectors = file.readU16();
    room.numXSectors = file.readU16();
    // The sector grid is skipped. The size is computed in 64 bits because 65535 × 65535 sectors
    // would overflow 32 bits.
    skip(uint64_t(room.numZSectors) * room.numXSectors * LevelRecords::sector);

    loadRoomLights();
    loadRoomStaticMeshes(room.models.models);
    // Statics are summed over all rooms, the same as the counts in readRoomCount.
    drops.placedStatics += room.models.models.size();
    requireWithin(drops.placedStatics, {inputLimits::levelRoomStatics, "static objects placed"});
    loadRoomDataEnd(room.alternateRoom, room.flags);
}

void LoaderTR2::addRoom(RoomParts& room, RoomDrops& drops) {
    // Each part is owned until the one that takes it has it.
    std::unique_ptr<BoundingBox> box(new BoundingBox(room.bbox[0], room.bbox[1]));
    std::unique_ptr<RoomMesh> mesh(new RoomMesh(room.vertices, room.rectangles, room.triangles));
    std::unique_ptr<Room> r(new Room(room.pos, box.get(), mesh.get(), room.flags,
                                     room.alternateRoom, room.numXSectors, room.numZSectors,
                                     int(room.index)));
    box.release();
    mesh.release();
    for (auto& p : room.portals)
        r->addPortal(p.release());
    for (auto& m : room.models.models) {
        // Each entry is cleared as it is passed on, so the guard never deletes a model the Room
        // holds.
        StaticModel* model = m;
        m = nullptr;
        r->addModel(model);
    }
    room.models.models.clear();
    // The World takes the room.
    getWorld().addRoom(r.release());

    // A room with no portals, vertices or faces is still added. It is only noted at debug level.
    if ((room.numPortals == 0) && room.vertices.empty() && (room.numRectangles == 0) &&
        (room.numTriangles == 0))
        drops.empty.line() << "LoaderTR2: Room " << room.index
                           << " seems invalid: " << room.numPortals << "p " << room.numRectangles
                           << "r " << room.numTriangles << "t " << room.vertices.size() << "v\n";
}
