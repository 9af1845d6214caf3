// Levels at their figures: for every figure of utils/inputLimits.h a level
// meets, the level that costs the most at it, loaded with Game::loadLevel and
// then drawn, most of them with everything they hold in view (the camera
// outside every room lists them all), some with the console open. The real
// levels, as the camera first sees them and with every room in view, give
// the frame rates to compare with.

#include <algorithm>
#include <string>
#include <vector>

#include "Camera.h"
#include "Console.h"
#include "Game.h"
#include "LimitCases.h"
#include "Room.h"
#include "World.h"
#include "global/global.h"
#include "loader/LevelLayout.h"
#include "loader/LevelMemory.h"
#include "support/LevelSections.h"
#include "support/LevelWriter.h"
#include "support/TestData.h"
#include "utils/inputLimits.h"

namespace {

const int frames = 10;

// ---------------------------------------------------------------------------
// The stage: the camera starts 1024 units above Lara looking along +z, so
// what stands from z = 2000 on, within about half its distance to the sides,
// is in view. Lara's item has no drawable; room 0, before the camera and in
// view, holds the items.

LevelVertex vertex(int x, int y, int z) {
    LevelVertex v;
    v.x = int16_t(x);
    v.y = int16_t(y);
    v.z = int16_t(z);
    return v;
}

const int16_t front = 2000;
const int16_t far = 8000; // the items' wall

LevelDescription stage(LevelGame game) {
    LevelDescription d;
    d.game = game;
    d.rooms.resize(1);
    d.rooms[0].vertices = {vertex(-8192, -8192, front), vertex(8192, 1024, far + 1024)};
    d.items.push_back({0, 0, 0, 0, 0, 0});
    return d;
}

// Pages and object textures: one tile on each page.
void addPages(LevelDescription& d, uint32_t pages) {
    d.texturePages = pages;
    d.objectTextures.clear();
    for (uint32_t p = 0; p < pages; p++) {
        LevelObjectTexture t;
        t.page = uint16_t(p);
        t.corners = {{{0, 0, 0, 0}, {0, 255, 0, 0}, {0, 255, 0, 255}, {0, 0, 0, 255}}};
        d.objectTextures.push_back(t);
    }
}

// A grid of `quads` squares of `size` units facing the camera at depth z,
// centred on x, sharing their corners; each quad on the next of `pages` tiles.
void addGrid(std::vector<LevelVertex>& vertices, std::vector<LevelFace>& faces, uint32_t quads,
             int size, int x, int y, int z, uint32_t pages) {
    int side = 1;
    while (uint32_t(side * side) < quads)
        side++;
    uint16_t first = uint16_t(vertices.size());
    for (int row = 0; row <= side; row++)
        for (int col = 0; col <= side; col++)
            vertices.push_back(vertex(x + (col - side / 2) * size, y + (row - side / 2) * size, z));
    for (uint32_t q = 0; q < quads; q++) {
        uint16_t corner = uint16_t(first + (q / side) * (side + 1) + (q % side));
        uint16_t below = uint16_t(corner + side + 1);
        faces.push_back(
            {{corner, uint16_t(corner + 1), uint16_t(below + 1), below}, uint16_t(q % pages)});
    }
}

// A mesh of `quads` small quads, its faces spread over `pages` tiles.
LevelMesh gridMesh(uint32_t quads, uint32_t pages) {
    LevelMesh m;
    addGrid(m.vertices, m.texturedFaces, quads, 16, 0, -64, 0, pages);
    return m;
}

// Positions on a wall in front of the camera, `n` of them side by side, a
// few pixels each apart: their pixels are few, their draws many.
LevelItem itemInView(int16_t id, uint32_t i, uint32_t n) {
    uint32_t side = 1;
    while (side * side < n)
        side++;
    const int step = 48;
    return {id,  0, int32_t((int(i % side) - int(side) / 2) * step), int32_t(-int(i / side) * step),
            far, 0};
}

std::string levelPath(const std::string& dir, LevelGame game) {
    return dir + ((game == LevelGame::TR1) ? "/level.phd" : "/level.tr2");
}

// The camera turning, as a user looks around: every frame walks the rooms
// again. (The frames here take no time, so it turns by nothing.)
int lookingAround(int loaded) {
    Game::handleControllerAxis(0.5f, KeyControllerRightX);
    return loaded;
}

// With the console open over the level, as when it was typed into.
int loadWithConsole(const std::string& path) {
    int result = lookingAround(Game::loadLevel(path));
    Console::setVisible(true);
    return result;
}

// Lara moved so far in front of the level that every room is in view.
void everyRoomInView(LevelDescription& d) {
    d.items[0].z = -30000;
}

void addLimit(const char* name, const char* figure, LevelGame game,
              std::function<LevelDescription()> level, bool gui = false) {
    addLimitCase({name, figure,
                  [level, game](const std::string& dir) {
                      return writeFile(levelPath(dir, game), writeLevel(level()).bytes);
                  },
                  [game, gui](const std::string& dir) {
                      std::string path = levelPath(dir, game);
                      return gui ? loadWithConsole(path) : lookingAround(Game::loadLevel(path));
                  },
                  frames, gui});
}

// ---------------------------------------------------------------------------
// What a level may make and decode: one large mesh behind as many pointers as
// the memory of a level takes (each pointer makes the mesh again), after the
// most texture pages; the file held full so the budgets are their figures.

// The largest mesh a pointer can name: every prepared vertex used.
const uint32_t largeMeshQuads = 16383;

LevelDescription madeToTheBudget(LevelGame game) {
    LevelDescription d = stage(game);
    addPages(d, levelLimits::texturePages);
    d.meshes = {gridMesh(largeMeshQuads, levelLimits::texturePages)};
    uint64_t pages = uint64_t(levelLimits::texturePages) * levelLimits::pageBytes;
    uint64_t mesh = recordMemory::mesh + largeMeshQuads * recordMemory::quad +
                    2 * recordMemory::driverBuffer + (1 << 16);
    uint64_t copies = (inputLimits::levelDecodedBytes - pages - (4 << 20)) / mesh;
    d.extraMeshPointers.assign(copies - 1, 0);
    return d;
}

// The same, and the rest of the file up to its figure in overlap entries,
// which are read.
std::vector<uint8_t> fileToItsFigure(LevelGame game) {
    LevelDescription d = madeToTheBudget(game);
    size_t size = writeLevel(d).bytes.size();
    d.overlaps.assign((inputLimits::levelFileBytes - size) / LevelRecords::overlap, 0x8000);
    return writeLevel(d).bytes;
}

const int made = [] {
    for (LevelGame g : {LevelGame::TR1, LevelGame::TR2}) {
        bool tr1 = (g == LevelGame::TR1);
        addLimit(tr1 ? "level/decoded-bytes-tr1" : "level/decoded-bytes-tr2", "levelDecodedBytes",
                 g, [g] { return madeToTheBudget(g); });
        addLimitCase({tr1 ? "level/file-bytes-tr1" : "level/file-bytes-tr2", "levelFileBytes",
                      [g](const std::string& dir) {
                          return writeFile(levelPath(dir, g), fileToItsFigure(g));
                      },
                      [g](const std::string& dir) {
                          return lookingAround(Game::loadLevel(levelPath(dir, g)));
                      },
                      frames});
    }
    return 0;
}();

// Records decoded from memory: a mesh record of nothing but normals, read
// and dropped, behind pointers until what they read is the figure; the file
// holds enough (in floor data, passed over) for the whole figure.
LevelDescription decodedToTheFigure() {
    LevelDescription d = stage(LevelGame::TR2);
    LevelMesh normals;
    normals.normals = 32767;
    d.meshes = {normals};
    uint64_t record = 12 + 6 * 32767 + 8;
    d.extraMeshPointers.assign(inputLimits::levelRecordDecodeBytes / (record + sizeof(Mesh)) - 2,
                               0);
    d.floorData = uint32_t(inputLimits::levelRecordDecodeBytes / levelLimits::decodeMultiple /
                           LevelRecords::word);
    return d;
}

const int decoded = (addLimit("level/record-decode-bytes", "levelRecordDecodeBytes", LevelGame::TR2,
                              decodedToTheFigure),
                     0);

// ---------------------------------------------------------------------------
// Counts

// Rooms, each as costly as the frame figures allow when all are in view:
// faces on 16 pages (a draw call each) and 64 polygons.
LevelDescription roomsAtTheFigure() {
    LevelDescription d = stage(LevelGame::TR2);
    everyRoomInView(d);
    const uint32_t draws =
        std::max<uint32_t>(1, uint32_t(inputLimits::levelFrameDraws / inputLimits::levelRooms));
    const uint32_t polygons = uint32_t(inputLimits::levelFramePolygons / inputLimits::levelRooms);
    addPages(d, draws);
    d.rooms.clear();
    for (uint32_t r = 0; r < inputLimits::levelRooms; r++) {
        LevelRoom room;
        addGrid(room.vertices, room.faces, polygons - 1, 64, int(r % 64) * 600 - 19200,
                int(r / 64) * 600 - 19200, front + int(r % 7) * 100, draws);
        if (r + 1 < inputLimits::levelRooms)
            room.portals.push_back({uint16_t(r + 1), {0, 0, -1}, {}});
        d.rooms.push_back(room);
    }
    return d;
}

// Rooms with all the portals a level may have, every room in view of the
// camera, which stands in the first: the walk lists the most rooms it can (a
// thousand), and they hold the portals.
LevelDescription roomsFullOfPortals() {
    LevelDescription d = stage(LevelGame::TR2);
    const uint32_t rooms = inputLimits::levelRooms;
    const uint32_t walked = 1024;
    LevelRoom room;
    room.vertices = {vertex(-4096, -4096, -1024), vertex(4096, 1024, 8192)};
    d.rooms.assign(rooms, room);
    for (uint32_t r = 0; r < walked; r++) {
        for (uint32_t p = 0; p < inputLimits::levelPortals / walked; p++)
            d.rooms[r].portals.push_back({uint16_t((r + 1 + p) % rooms), {0, 0, -1}, {}});
    }
    return d;
}

// Items looking their id up in full tables: as many as a frame may draw
// find it in the last sprite sequence and draw a sprite, the others find
// nothing.
LevelDescription itemsAtTheFigure(LevelGame game) {
    LevelDescription d = stage(game);
    addPages(d, 1);
    d.meshes = {gridMesh(1, 1)};
    d.frames.clear();
    LevelMoveable model;
    model.numMeshes = 1;
    model.frameOffset = addKeyFrame(d, {0, 0, 0}, {LevelAngles{}});
    for (uint32_t i = 0; i < inputLimits::levelMoveables; i++) {
        model.id = 1000 + i;
        d.moveables.push_back(model);
    }
    for (uint32_t i = 0; i < inputLimits::levelStaticMeshes; i++) {
        LevelStaticMesh s;
        s.id = 4000 + i;
        d.staticMeshes.push_back(s);
    }
    d.spriteTextures = {LevelSpriteTexture{}};
    for (uint32_t i = 0; i < inputLimits::levelSpriteSequences; i++)
        d.spriteSequences.push_back({int32_t(7000 + i), -1, 0});
    const int16_t drawn = int16_t(7000 + inputLimits::levelSpriteSequences - 1);
    for (uint32_t i = 1; i < inputLimits::levelItems; i++)
        d.items.push_back(itemInView((i < inputLimits::levelFrameDraws) ? drawn : int16_t(20000), i,
                                     inputLimits::levelItems));
    return d;
}

// Every room in view, and the items all in one room that is not: a frame's
// rooms times the items, were each item tried with each room.
LevelDescription itemsOutsideTheRoomsInView() {
    LevelDescription d = stage(LevelGame::TR2);
    everyRoomInView(d);
    addPages(d, 1);
    LevelRoom room;
    addGrid(room.vertices, room.faces, 1, 64, 0, -1024, front, 1);
    d.rooms.assign(inputLimits::levelRooms - 1, room);
    LevelRoom behind;
    behind.vertices = {vertex(0, 0, -32000), vertex(64, 64, -31000)};
    d.rooms.push_back(behind);
    const int16_t last = int16_t(inputLimits::levelRooms - 1);
    for (uint32_t i = 1; i < inputLimits::levelItems; i++)
        d.items.push_back({999, last, 0, 0, -31500, 0});
    return d;
}

// Static objects placed in the rooms, each looking its static mesh up in a
// full table; as many as a frame may draw find one, a mesh of one page and
// as many quads as the frame's polygons allow, the others none.
LevelDescription staticsAtTheFigure() {
    LevelDescription d = stage(LevelGame::TR2);
    addPages(d, 1);
    d.meshes = {
        gridMesh(uint32_t(inputLimits::levelFramePolygons / inputLimits::levelFrameDraws) - 1, 1)};
    for (uint32_t i = 0; i < inputLimits::levelStaticMeshes; i++) {
        LevelStaticMesh s;
        s.id = uint32_t(100 + i % 100); // the last of each id wins: every search runs to the end
        d.staticMeshes.push_back(s);
    }
    for (uint32_t i = 0; i < inputLimits::levelRoomStatics; i++) {
        LevelItem at = itemInView(0, i, inputLimits::levelRoomStatics);
        uint16_t id = (i < inputLimits::levelFrameDraws) ? uint16_t(100 + i % 100) : 999;
        d.rooms[0].statics.push_back({at.x, at.y, at.z, 0, id});
    }
    return d;
}

// Sprites placed in the rooms, as many drawn as a frame may draw, the others
// naming no sprite.
LevelDescription roomSpritesAtTheFigure() {
    LevelDescription d = stage(LevelGame::TR2);
    addPages(d, 1);
    d.spriteTextures = {LevelSpriteTexture{}};
    for (uint32_t i = 0; i < inputLimits::levelRoomSprites; i++) {
        LevelItem at = itemInView(0, i, inputLimits::levelRoomSprites);
        d.rooms[0].vertices.push_back(vertex(at.x, at.y, at.z));
        d.rooms[0].sprites.push_back(
            {uint16_t(i), uint16_t((i < inputLimits::levelFrameDraws) ? 0 : 999)});
    }
    return d;
}

// Meshes of textured and coloured faces (three GL buffers each), as many as
// the level may count, sharing what a level may make.
LevelDescription meshesAtTheFigure() {
    LevelDescription d = stage(LevelGame::TR2);
    addPages(d, 1);
    uint64_t each = inputLimits::levelDecodedBytes / inputLimits::levelMeshes;
    uint32_t quads = uint32_t((each - recordMemory::mesh - 3 * recordMemory::driverBuffer) /
                              recordMemory::quad) -
                     4;
    LevelMesh m = gridMesh(quads, 1);
    m.coloredFaces = {m.texturedFaces.back()};
    m.texturedFaces.pop_back();
    d.meshes = {m};
    d.extraMeshPointers.assign(inputLimits::levelMeshes - 1, 0);
    d.floorData = 4 << 20; // held, so the budgets are their figures
    return d;
}

// Sprites (two GL buffers each), and the sprite sequences over them.
LevelDescription spritesAtTheFigure() {
    LevelDescription d = stage(LevelGame::TR2);
    addPages(d, 1);
    d.spriteTextures.assign(inputLimits::levelSprites, LevelSpriteTexture{});
    for (uint32_t i = 0; i < inputLimits::levelSpriteSequences; i++)
        d.spriteSequences.push_back(
            {int32_t(i), -int16_t(inputLimits::levelSprites / inputLimits::levelSpriteSequences),
             int16_t(i * (inputLimits::levelSprites / inputLimits::levelSpriteSequences))});
    return d;
}

// Moveables with as many bones as a level may make, all sharing one key
// frame and mesh tree.
LevelDescription moveablesAtTheFigure() {
    LevelDescription d = stage(LevelGame::TR2);
    uint32_t bones = uint32_t(inputLimits::levelDecodedBytes / recordMemory::bone /
                              inputLimits::levelMoveables) -
                     16;
    d.meshes = {LevelMesh{}};
    d.extraMeshPointers.assign(bones - 1, 0);
    d.meshTrees.assign(4 * size_t(bones - 1), 0);
    LevelMoveable model;
    model.numMeshes = uint16_t(bones);
    model.frameOffset = addKeyFrame(d, {0, 0, 0}, std::vector<LevelAngles>(bones));
    for (uint32_t i = 0; i < inputLimits::levelMoveables; i++) {
        model.id = 1000 + i;
        d.moveables.push_back(model);
    }
    d.floorData = 8 << 20; // held, so the budgets are their figures
    return d;
}

// Object textures, every one named by a face of the room in view.
LevelDescription objectTexturesAtTheFigure() {
    LevelDescription d = stage(LevelGame::TR2);
    addPages(d, 1);
    d.objectTextures.resize(inputLimits::levelObjectTextures, d.objectTextures[0]);
    addGrid(d.rooms[0].vertices, d.rooms[0].faces, 16383, 16, 0, -1024, front, 1);
    for (size_t f = 0; f < d.rooms[0].faces.size(); f++)
        d.rooms[0].faces[f].texture = uint16_t(f * 4);
    return d;
}

// Animated textures: the most ranges the words hold, each of one tile.
LevelDescription animatedTexturesAtTheFigure() {
    LevelDescription d = stage(LevelGame::TR2);
    addPages(d, 1);
    const uint16_t ranges = uint16_t((inputLimits::levelAnimatedTextureWords - 1) / 2);
    d.animatedTextures = {ranges};
    for (uint16_t r = 0; r < ranges; r++) {
        d.animatedTextures.push_back(0); // one tile
        d.animatedTextures.push_back(0);
    }
    return d;
}

// Sound sources that all find their sample: each is given an audio source,
// until the device has no more.
LevelDescription soundSourcesAtTheFigure() {
    LevelDescription d = stage(LevelGame::TR1);
    d.samples = {makeWave()};
    d.soundMap = {0};
    d.soundDetails = {{0, 32767}};
    for (uint32_t i = 0; i < inputLimits::levelSoundSources; i++)
        d.soundSources.push_back({int32_t(i % 128) * 64, 0, int32_t(i / 128) * 64, 0, 0});
    return d;
}

// The frame figures: items each drawing a model of four one-quad meshes, each
// on a page of its own (every draw call binds another page), and rooms of
// small quads all facing the camera.
LevelDescription drawsAtTheFigure() {
    LevelDescription d = stage(LevelGame::TR2);
    const uint16_t bones = 4;
    addPages(d, bones);
    for (uint16_t b = 0; b < bones; b++) {
        d.meshes.push_back(gridMesh(1, 1));
        d.meshes.back().texturedFaces[0].texture = b;
    }
    d.meshTrees.assign(4 * (bones - 1), 0);
    LevelMoveable model;
    model.id = 7;
    model.numMeshes = bones;
    model.frameOffset = addKeyFrame(d, {0, 0, 0}, std::vector<LevelAngles>(bones));
    d.moveables = {model};
    uint32_t items = uint32_t(inputLimits::levelFrameDraws / bones) + 1; // and Lara's
    for (uint32_t i = 1; i < std::min(items, inputLimits::levelItems); i++)
        d.items.push_back(itemInView(7, i, items));
    return d;
}

// Rooms of quads two or three pixels wide, the camera before them, outside
// every room: side by side, or in layers drawn from the farthest, so that
// the depth test spares no pixel.
LevelDescription polygonsAtTheFigure(bool layered) {
    LevelDescription d = stage(LevelGame::TR2);
    d.items[0].z = front - (layered ? 3000 : 5000);
    addPages(d, 1);
    const uint32_t perRoom = 16384; // every prepared vertex of a room used
    const int width = 128 * 16;     // of the room's 128 x 128 quads
    d.rooms.clear();
    for (uint32_t r = 0; r < inputLimits::levelFramePolygons / perRoom; r++) {
        LevelRoom room;
        int x = layered ? 0 : (int(r % 4) * 2 - 3) * width / 2;
        int y = (layered ? 0 : (int(r / 4) * 2 - 1) * width / 2) - 1024;
        addGrid(room.vertices, room.faces, perRoom, 16, x, y, front + int(r) * 64, 1);
        d.rooms.push_back(room);
    }
    return d;
}

const int counts = [] {
    addLimit("level/rooms", "levelRooms", LevelGame::TR2, roomsAtTheFigure);
    addLimit("level/rooms-portals", "levelRooms", LevelGame::TR2, roomsFullOfPortals);
    addLimit(
        "level/items-tr1", "levelItems, levelMoveables, levelStaticMeshes", LevelGame::TR1,
        [] { return itemsAtTheFigure(LevelGame::TR1); }, true);
    addLimit(
        "level/items-tr2", "levelItems, levelMoveables, levelStaticMeshes", LevelGame::TR2,
        [] { return itemsAtTheFigure(LevelGame::TR2); }, true);
    addLimit("level/items-outside-the-rooms-in-view", "levelItems, levelRooms", LevelGame::TR2,
             itemsOutsideTheRoomsInView);
    addLimit("level/room-statics", "levelRoomStatics, levelStaticMeshes", LevelGame::TR2,
             staticsAtTheFigure);
    addLimit("level/room-sprites", "levelRoomSprites", LevelGame::TR2, roomSpritesAtTheFigure);
    addLimit("level/meshes", "levelMeshes", LevelGame::TR2, meshesAtTheFigure);
    addLimit("level/sprites", "levelSprites, levelSpriteSequences", LevelGame::TR2,
             spritesAtTheFigure);
    addLimit("level/moveables", "levelMoveables", LevelGame::TR2, moveablesAtTheFigure);
    addLimit("level/object-textures", "levelObjectTextures", LevelGame::TR2,
             objectTexturesAtTheFigure);
    addLimit("level/animated-textures", "levelAnimatedTextureWords", LevelGame::TR2,
             animatedTexturesAtTheFigure);
    addLimit("level/sound-sources", "levelSoundSources", LevelGame::TR1, soundSourcesAtTheFigure);
    addLimit("level/frame-draws", "levelFrameDraws", LevelGame::TR2, drawsAtTheFigure, true);
    addLimit(
        "level/frame-polygons", "levelFramePolygons", LevelGame::TR2,
        [] { return polygonsAtTheFigure(false); }, true);
    addLimit(
        "level/frame-polygons-layered", "levelFramePolygons", LevelGame::TR2,
        [] { return polygonsAtTheFigure(true); }, true);
    return 0;
}();

// ---------------------------------------------------------------------------
// The real levels, and WALL.TR2's items repeated: the tester's level, as
// many times as a frame may draw them.

struct RealLevel {
    const char* name;
    const char* relative;
};
const RealLevel realLevels[] = {
    {"tr1", "tr1/LEVEL2_DEMO.PHD"}, {"tr2", "tr2/WALL.TR2"}, {"tr3", "tr3/JUNGLE.TR2"}};

bool copyReal(const std::string& relative, const std::string& file, const std::string& dir) {
    std::string path = testDataPath(relative);
    return !path.empty() && writeFile(dir + "/" + file, readWholeFile(path));
}

// The camera in front of the level, far enough back for every room's box to
// be in view.
void viewEveryRoom() {
    World& world = getWorld();
    if (world.sizeRoom() == 0)
        return;
    glm::vec3 low = world.getRoom(0)->getBoundingBox().getCorner(0);
    glm::vec3 high = world.getRoom(0)->getBoundingBox().getCorner(7);
    for (unsigned long i = 1; i < world.sizeRoom(); i++) {
        low = glm::min(low, world.getRoom(i)->getBoundingBox().getCorner(0));
        high = glm::max(high, world.getRoom(i)->getBoundingBox().getCorner(7));
    }
    float width = std::max(high.x - low.x, high.y - low.y);
    Camera::setPosition(glm::vec3((low.x + high.x) / 2, (low.y + high.y) / 2, low.z - width));
}

// 6 copies of WALL.TR2's 106 items make 7,735 draw calls with every room in
// view, the most within levelFrameDraws.
const uint32_t wallItemCopies = 6;

// WALL.TR2 with its items `copies` times.
bool wallItems(const std::string& dir, uint32_t copies) {
    std::string wall = testDataPath("tr2/WALL.TR2");
    FoundLevel level;
    if (wall.empty() || !findSections(readWholeFile(wall), LevelGame::TR2, level))
        return false;
    repeatRecords(level, "items", recordsTR2.item(), copies);
    return writeFile(dir + "/WALL.TR2", level.bytes);
}

const int real = [] {
    for (const RealLevel& r : realLevels) {
        std::string relative = r.relative;
        std::string file = relative.substr(relative.find('/') + 1);
        addLimitCase(
            {std::string("level/real-") + r.name, "a real level",
             [relative, file](const std::string& dir) { return copyReal(relative, file, dir); },
             [file](const std::string& dir) { return loadWithConsole(dir + "/" + file); }, frames,
             true});
        addLimitCase(
            {std::string("level/real-") + r.name + "-every-room", "a real level",
             [relative, file](const std::string& dir) { return copyReal(relative, file, dir); },
             [file](const std::string& dir) {
                 int result = lookingAround(Game::loadLevel(dir + "/" + file));
                 viewEveryRoom();
                 return result;
             },
             frames});
    }
    auto wallWithConsole = [](const std::string& dir) {
        return loadWithConsole(dir + "/WALL.TR2");
    };
    addLimitCase({"level/items-wall", "levelFrameDraws (WALL.TR2's items)",
                  [](const std::string& dir) { return wallItems(dir, wallItemCopies); },
                  wallWithConsole, frames, true});
    // The tester's level: 1,060,000 items, refused.
    addLimitCase({"level/items-wall-10000-times", "levelItems (WALL.TR2's items)",
                  [](const std::string& dir) { return wallItems(dir, 10000); }, wallWithConsole,
                  frames, true});
    return 0;
}();

} // namespace
