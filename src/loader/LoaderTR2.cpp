#include "loader/LoaderTR2.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include <glm/gtc/constants.hpp>

#include "Game.h"
#include "Entity.h"
#include "Log.h"
#include "Mesh.h"
#include "Room.h"
#include "RoomData.h"
#include "RoomMesh.h"
#include "SkeletalModel.h"
#include "SoundManager.h"
#include "Sprite.h"
#include "StaticMesh.h"
#include "TextureManager.h"
#include "World.h"
#include "system/Sound.h"
#include "utils/pixel.h"

namespace {

// Records dropped for bad references: how many of one kind are named in the
// log before the rest is only counted.
const unsigned int namedDrops = 3;

// Reads from a memory range that the caller cannot size: a short read leaves
// the position at the end of the data, so the advance tells.
// Returns false when the data ended.
bool memU16(BinaryReader& r, uint16_t& v) {
    long long before = r.tell();
    v = r.readU16();
    return r.tell() - before == 2;
}

// A memory reader that knows its size, for the mesh records.
class MemoryRecord {
public:
    MemoryRecord(const char* data, long long size) : reader(data, size), size(size) {}

    bool has(long long bytes) { return bytes <= size - reader.tell(); }

    BinaryMemory reader;

private:
    long long size;
};

float quarterTurns(uint16_t angle) {
    return (angle >> 14) * glm::half_pi<float>();
}

float angleUnits(unsigned int v) {
    return v * glm::two_pi<float>() / 1024.0f;
}

bool tr2Version(uint32_t v) {
    return v == 45;
}

// Deletes the static models of a room that was not finished.
struct ModelGuard {
    std::vector<StaticModel*> models;
    ~ModelGuard() {
        for (auto m : models)
            delete m;
    }
};

} // namespace

LoaderTR2::~LoaderTR2() {
    dropPendingRoomSprites();
}

void LoaderTR2::dropPendingRoomSprites() {
    for (auto& p : pendingRoomSprites)
        delete p.sprite;
    pendingRoomSprites.clear();
}

int LoaderTR2::openLevel(const std::string& f, bool (*versionOk)(uint32_t)) {
    std::error_code ec;
    if (f.empty() || !std::filesystem::is_regular_file(f, ec) || (file.open(f) != 0)) {
        Log::get(LOG_ERROR) << logPrefix << "Can't open \"" << f << "\"!\n";
        return loadCannotOpen;
    }

    auto size = std::filesystem::file_size(f, ec);
    fileSize = ec ? 0 : static_cast<long long>(size);
    // Real levels decode each of these records about once; allow twice the file.
    decodeBudget = 2 * uint64_t(fileSize) + (1 << 20);
    texturePages = 0;
    dropPendingRoomSprites();
    pendingAnimations.clear();

    if (fileSize < 4) {
        Log::get(LOG_ERROR) << logPrefix << "\"" << f << "\" is too short for a level!\n";
        return loadWrongVersion;
    }

    uint32_t version = file.readU32();
    if (!versionOk(version)) {
        Log::get(LOG_ERROR) << logPrefix << "Wrong version word 0x" << std::hex << version
                            << std::dec << " in \"" << f << "\"!\n";
        return loadWrongVersion;
    }
    return loadOk;
}

void LoaderTR2::require(uint64_t bytes) {
    long long pos = file.tell();
    uint64_t left = (pos < fileSize) ? static_cast<uint64_t>(fileSize - pos) : 0;
    if (bytes > left) {
        Log::get(LOG_ERROR) << logPrefix << "Level file ends early: " << bytes
                            << " bytes needed at offset " << pos << ", " << left << " left!\n";
        throw FileEnded();
    }
}

void LoaderTR2::spend(uint64_t bytes) {
    if (bytes > decodeBudget) {
        Log::get(LOG_ERROR) << logPrefix
                            << "Level records repeat more data than the file holds, giving up!\n";
        throw FileDamaged();
    }
    decodeBudget -= bytes;
}

void LoaderTR2::skip(uint64_t bytes) {
    require(bytes);
    file.seek(file.tell() + static_cast<long long>(bytes));
}

int LoaderTR2::load(std::string f) {
    int result = openLevel(f, tr2Version);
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
        loadTextiles();
        loadSprites();
        loadCameras();
        loadSoundSources();
        loadBoxesOverlapsZones();
        loadAnimatedTextures();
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
    loadExternalSoundFile(f);
    return loadOk;
}

// ---------------------------------------------------------------------------
// Palette and textures

void LoaderTR2::loadPalette() {
    // The 8-bit palette is not used.
    skip(768);

    require(256 * 4);
    for (int i = 0; i < 256; i++) {
        uint8_t r = file.readU8();
        uint8_t g = file.readU8();
        uint8_t b = file.readU8();
        file.readU8();
        TextureManager::setPalette(i, glm::vec4(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f));
    }
}

void LoaderTR2::loadTextures() {
    require(4);
    uint32_t n = file.readU32();
    skip(uint64_t(n) * 65536);
    require(uint64_t(n) * 131072);
    texturePages = n;

    std::vector<unsigned char> page(131072);
    for (uint32_t i = 0; i < n; i++) {
        // One read for the whole page: byte by byte it was a third of the read time.
        file.read(reinterpret_cast<char*>(page.data()), static_cast<int>(page.size()));
        std::unique_ptr<unsigned char[]> pixels(argb16to32(page.data(), 256, 256));
        int r = TextureManager::loadBufferSlot(pixels.get(), 256, 256, ColorMode::ARGB, 32,
                                               TextureStorage::GAME, static_cast<int>(i), true);
        assertGreaterThanEqual(r, 0);
    }

    if (n > 0)
        Log::get(LOG_INFO) << "LoaderTR2: Found " << n << " Textures!\n";
    else
        Log::get(LOG_INFO) << "LoaderTR2: No Textures in this level?!\n";
}

void LoaderTR2::loadTextiles() {
    require(4);
    uint32_t n = file.readU32();
    require(uint64_t(n) * 20);

    unsigned long oddMarkers = 0;
    for (uint32_t i = 0; i < n; i++) {
        uint16_t attribute = file.readU16();
        uint16_t tile = file.readU16();
        auto t = new TextureTile(attribute, tile);
        for (int c = 0; c < 4; c++) {
            int xc = file.readU8();
            int xp = file.readU8();
            int yc = file.readU8();
            int yp = file.readU8();
            // Only the marker value 1 moves a coordinate; others are kept as read.
            if (((xc != 0) && (xc != 1) && (xc != 255)) || ((yc != 0) && (yc != 1) && (yc != 255)))
                oddMarkers++;
            t->add(TextureTileVertex(xc, xp, yc, yp));
        }
        TextureManager::addTile(t);
    }

    if (oddMarkers > 0)
        Log::get(LOG_DEBUG) << "LoaderTR2: " << oddMarkers
                            << " Textile corners with unknown markers!\n";

    if (n > 0)
        Log::get(LOG_INFO) << "LoaderTR2: Found " << n << " Textiles!\n";
    else
        Log::get(LOG_INFO) << "LoaderTR2: No Textiles in this level?!\n";
}

void LoaderTR2::loadAnimatedTextures() {
    require(4);
    uint32_t w = file.readU32();
    if (w == 0) {
        // Not even the range count: nothing to read.
        Log::get(LOG_INFO) << "LoaderTR2: No Animated Textures in this level?!\n";
        return;
    }
    require(uint64_t(w) * 2);
    uint16_t r = file.readU16();

    uint64_t words = uint64_t(w) - 1;
    std::vector<uint16_t> list;
    list.reserve(words);
    for (uint64_t i = 0; i < words; i++)
        list.push_back(file.readU16());

    uint64_t p = 0;
    for (unsigned int j = 0; j < r; j++) {
        if (p >= words) {
            Log::get(LOG_DEBUG) << "LoaderTR2: AnimatedTextures name " << r
                                << " ranges, the words hold only " << j << "!\n";
            return;
        }
        uint64_t c = uint64_t(list[p]) + 1;
        if (p + c >= words) {
            Log::get(LOG_DEBUG) << "LoaderTR2: Invalid AnimatedTextures (" << (p + c)
                                << " >= " << words << ")!\n";
            return;
        }
        std::vector<int> range;
        range.reserve(c);
        for (uint64_t k = 1; k <= c; k++)
            range.push_back(list[p + k]);
        pendingAnimations.push_back(std::move(range));
        p = p + c + 1;
    }

    if ((r == 0) && (words == 0))
        Log::get(LOG_INFO) << "LoaderTR2: No Animated Textures in this level?!\n";
    else
        Log::get(LOG_INFO) << "LoaderTR2: Found " << r << " Animated Textures!\n";

    if (p != words)
        Log::get(LOG_DEBUG) << "LoaderTR2: Extra bytes at end of AnimatedTextures?!\n";
}

// ---------------------------------------------------------------------------
// Rooms

void LoaderTR2::loadRoomLights() {
    require(3 * 2 + 2);
    file.read16();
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

void LoaderTR2::loadRoomStaticMeshes(std::vector<StaticModel*>& staticModels) {
    require(2);
    uint16_t n = file.readU16();
    require(uint64_t(n) * 20);
    for (unsigned int i = 0; i < n; i++) {
        int32_t x = file.read32();
        int32_t y = file.read32();
        int32_t z = file.read32();
        uint16_t rotation = file.readU16();
        file.readU16();
        file.readU16();
        uint16_t id = file.readU16();
        staticModels.push_back(new StaticModel(glm::vec3(x, y, z), quarterTurns(rotation), id));
    }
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
    require(2);
    numRectangles = file.readU16();
    require(uint64_t(numRectangles) * 10);
    rectangles.reserve(rectangles.size() + numRectangles);
    for (unsigned int i = 0; i < numRectangles; i++) {
        uint16_t v1 = file.readU16();
        uint16_t v2 = file.readU16();
        uint16_t v3 = file.readU16();
        uint16_t v4 = file.readU16();
        uint16_t texture = file.readU16();
        rectangles.emplace_back(texture, v1, v2, v3, v4);
    }

    require(2);
    numTriangles = file.readU16();
    require(uint64_t(numTriangles) * 8);
    triangles.reserve(triangles.size() + numTriangles);
    for (unsigned int i = 0; i < numTriangles; i++) {
        uint16_t v1 = file.readU16();
        uint16_t v2 = file.readU16();
        uint16_t v3 = file.readU16();
        uint16_t texture = file.readU16();
        triangles.emplace_back(texture, v1, v2, v3, 0);
    }
}

void LoaderTR2::loadRooms() {
    require(2);
    uint16_t numRooms = file.readU16();

    std::vector<RoomVertexTR2> vertices;
    std::vector<IndexedRectangle> rectangles;
    std::vector<IndexedRectangle> triangles;
    std::vector<std::unique_ptr<Portal>> portals;

    for (unsigned int i = 0; i < numRooms; i++) {
        require(5 * 4);
        int32_t xOffset = file.read32();
        int32_t zOffset = file.read32();
        file.read32();
        file.read32();
        file.readU32();
        glm::vec3 pos(xOffset, 0.0f, zOffset);

        require(2);
        uint16_t numVertices = file.readU16();
        require(uint64_t(numVertices) * 8); // the smallest room vertex of any game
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
            Log::get(LOG_DEBUG) << "LoaderTR2: Room " << i << ": dropped " << dropped
                                << " polygons naming vertices past its " << numVertices << "!\n";

        require(2);
        uint16_t numSprites = file.readU16();
        require(uint64_t(numSprites) * 4);
        // A few drops are named, the rest counted: one log entry per 4-byte
        // record would let a damaged file fill the log.
        unsigned int droppedSprites = 0;
        for (unsigned int s = 0; s < numSprites; s++) {
            uint16_t vertex = file.readU16();
            uint16_t sprite = file.readU16();
            if (vertex >= numVertices) {
                if (droppedSprites++ < namedDrops)
                    Log::get(LOG_DEBUG)
                        << "LoaderTR2: Room " << i << ": sprite on vertex " << vertex
                        << " past its " << numVertices << " vertices dropped!\n";
                continue;
            }
            const RoomVertexTR2& v = vertices[vertex];
            pendingRoomSprites.push_back(
                {i, new RoomSprite(glm::vec3(v.x, v.y, v.z) + pos, sprite)});
        }
        if (droppedSprites > namedDrops)
            Log::get(LOG_DEBUG) << "LoaderTR2: Room " << i << ": " << droppedSprites - namedDrops
                                << " more sprites past its vertices dropped!\n";

        require(2);
        uint16_t numPortals = file.readU16();
        require(uint64_t(numPortals) * 32);
        portals.clear();
        portals.reserve(numPortals);
        for (unsigned int p = 0; p < numPortals; p++) {
            uint16_t adjoiningRoom = file.readU16();
            glm::vec3 n[5];
            for (auto& c : n) {
                float x = file.read16();
                float y = file.read16();
                float z = file.read16();
                c = glm::vec3(x, y, z);
            }
            if (adjoiningRoom >= numRooms) {
                Log::get(LOG_DEBUG) << "LoaderTR2: Room " << i << ": portal into room "
                                    << adjoiningRoom << " of " << numRooms << " dropped!\n";
                continue;
            }
            portals.push_back(
                std::make_unique<Portal>(adjoiningRoom, n[0], n[1], n[2], n[3], n[4]));
        }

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

    if (numRooms > 0)
        Log::get(LOG_INFO) << "LoaderTR2: Found " << numRooms << " Rooms!\n";
    else
        Log::get(LOG_INFO) << "LoaderTR2: No Rooms in this Level?!\n";
}

void LoaderTR2::loadFloorData() {
    require(4);
    uint32_t n = file.readU32();
    skip(uint64_t(n) * 2);

    if (n > 0)
        Log::get(LOG_INFO) << "LoaderTR2: Found " << n << " words FloorData, unimplemented!\n";
    else
        Log::get(LOG_INFO) << "LoaderTR2: No FloorData in this level?!\n";
}

// ---------------------------------------------------------------------------
// Meshes and static meshes

int LoaderTR2::getPaletteIndex(unsigned short index) {
    return (index >> 8) & 0xFF;
}

void LoaderTR2::loadMeshes() {
    require(4);
    uint32_t numMeshData = file.readU32();
    require(uint64_t(numMeshData) * 2);
    std::vector<char> buffer;
    buffer.reserve(size_t(numMeshData) * 2);
    for (uint32_t i = 0; i < numMeshData; i++) {
        uint16_t w = file.readU16();
        buffer.push_back(char(w & 0xFF));
        buffer.push_back(char(w >> 8));
    }

    require(4);
    uint32_t numMeshPointers = file.readU32();
    require(uint64_t(numMeshPointers) * 4);

    std::vector<glm::vec3> vertices;
    std::vector<IndexedRectangle> texturedRectangles, texturedTriangles;
    std::vector<IndexedColoredRectangle> coloredRectangles, coloredTriangles;

    for (uint32_t i = 0; i < numMeshPointers; i++) {
        uint32_t meshPointer = file.readU32();
        vertices.clear();
        texturedRectangles.clear();
        texturedTriangles.clear();
        coloredRectangles.clear();
        coloredTriangles.clear();

        // Models and static meshes name meshes by pointer index, so a bad
        // pointer still takes its place, as an empty mesh.
        uint32_t word = meshPointer / 2;
        bool valid = true;
        if ((meshPointer & 1) != 0) {
            Log::get(LOG_DEBUG) << "LoaderTR2: Invalid Mesh: odd offset " << meshPointer << "\n";
            valid = false;
        } else if (word > numMeshData) {
            Log::get(LOG_DEBUG) << "LoaderTR2: Invalid Mesh: " << word << " > " << numMeshData
                                << "\n";
            valid = false;
        } else if (word == numMeshData) {
            Log::get(LOG_DEBUG) << "LoaderTR2: Invalid Mesh: " << word << " >= " << numMeshData
                                << "\n";
            valid = false;
        }

        if (valid) {
            unsigned long droppedFaces = 0;
            MemoryRecord m(buffer.data() + meshPointer,
                           static_cast<long long>(buffer.size()) - meshPointer);
            BinaryMemory& mem = m.reader;
            try {
                auto need = [&m](int64_t bytes) {
                    if (!m.has(bytes))
                        throw RecordEnded();
                };
                need(3 * 2 + 4 + 2);
                mem.read16();
                mem.read16();
                mem.read16();
                mem.read32();

                uint16_t numVertices = mem.readU16();
                need(int64_t(numVertices) * 6);
                vertices.reserve(numVertices);
                for (unsigned int v = 0; v < numVertices; v++) {
                    float x = mem.read16();
                    float y = mem.read16();
                    float z = mem.read16();
                    vertices.emplace_back(x, y, z);
                }

                need(2);
                int16_t numNormals = mem.read16();
                int64_t normalWords = (numNormals > 0) ? numNormals * 3 : -int64_t(numNormals);
                need(normalWords * 2);
                for (int64_t k = 0; k < normalWords; k++)
                    mem.read16();

                auto faceCount = [&](int64_t wordsPerFace) -> int {
                    need(2);
                    int16_t n = mem.read16();
                    if (n <= 0)
                        return 0;
                    need(int64_t(n) * wordsPerFace * 2);
                    return n;
                };
                auto inRange = [&](uint16_t v) { return v < numVertices; };

                int n = faceCount(5);
                texturedRectangles.reserve(n);
                for (int f = 0; f < n; f++) {
                    uint16_t v1 = mem.readU16(), v2 = mem.readU16(), v3 = mem.readU16(),
                             v4 = mem.readU16(), t = mem.readU16();
                    if (inRange(v1) && inRange(v2) && inRange(v3) && inRange(v4))
                        texturedRectangles.emplace_back(t, v1, v2, v3, v4);
                    else
                        droppedFaces++;
                }

                n = faceCount(4);
                texturedTriangles.reserve(n);
                for (int f = 0; f < n; f++) {
                    uint16_t v1 = mem.readU16(), v2 = mem.readU16(), v3 = mem.readU16(),
                             t = mem.readU16();
                    if (inRange(v1) && inRange(v2) && inRange(v3))
                        texturedTriangles.emplace_back(t, v1, v2, v3, 0);
                    else
                        droppedFaces++;
                }

                n = faceCount(5);
                coloredRectangles.reserve(n);
                for (int f = 0; f < n; f++) {
                    uint16_t v1 = mem.readU16(), v2 = mem.readU16(), v3 = mem.readU16(),
                             v4 = mem.readU16(), c = mem.readU16();
                    if (inRange(v1) && inRange(v2) && inRange(v3) && inRange(v4))
                        coloredRectangles.emplace_back(getPaletteIndex(c), v1, v2, v3, v4);
                    else
                        droppedFaces++;
                }

                n = faceCount(4);
                coloredTriangles.reserve(n);
                for (int f = 0; f < n; f++) {
                    uint16_t v1 = mem.readU16(), v2 = mem.readU16(), v3 = mem.readU16(),
                             c = mem.readU16();
                    if (inRange(v1) && inRange(v2) && inRange(v3))
                        coloredTriangles.emplace_back(getPaletteIndex(c), v1, v2, v3, 0);
                    else
                        droppedFaces++;
                }
            } catch (RecordEnded&) {
                Log::get(LOG_DEBUG) << "LoaderTR2: Mesh " << i << " at " << meshPointer
                                    << " runs past the mesh data, left empty!\n";
                valid = false;
            }
            spend(uint64_t(mem.tell()));
            if (valid && (droppedFaces > 0))
                Log::get(LOG_DEBUG)
                    << "LoaderTR2: Mesh " << i << ": dropped " << droppedFaces
                    << " faces naming vertices past its " << vertices.size() << "!\n";
        }

        if (!valid) {
            vertices.clear();
            texturedRectangles.clear();
            texturedTriangles.clear();
            coloredRectangles.clear();
            coloredTriangles.clear();
        }
        getWorld().addMesh(new Mesh(vertices, texturedRectangles, texturedTriangles,
                                    coloredRectangles, coloredTriangles));
    }

    if (numMeshPointers > 0)
        Log::get(LOG_INFO) << "LoaderTR2: Found " << numMeshPointers << " Meshes!\n";
    else
        Log::get(LOG_INFO) << "LoaderTR2: No Meshes in this level?!\n";
}

void LoaderTR2::loadStaticMeshes() {
    require(4);
    uint32_t n = file.readU32();
    require(uint64_t(n) * 32);

    for (uint32_t i = 0; i < n; i++) {
        uint32_t objectID = file.readU32();
        uint16_t mesh = file.readU16();
        int16_t v[12];
        for (auto& value : v)
            value = file.read16();
        file.readU16();

        if (mesh >= getWorld().sizeMesh()) {
            Log::get(LOG_DEBUG) << "LoaderTR2: StaticMesh " << objectID << " names mesh " << mesh
                                << " of " << getWorld().sizeMesh() << ", dropped!\n";
            continue;
        }
        auto first = new BoundingBox(glm::vec3(v[0], v[2], v[4]), glm::vec3(v[1], v[3], v[5]));
        auto second = new BoundingBox(glm::vec3(v[6], v[8], v[10]), glm::vec3(v[7], v[9], v[11]));
        getWorld().addStaticMesh(new StaticMesh(int(objectID), mesh, first, second));
    }

    if (n > 0)
        Log::get(LOG_INFO) << "LoaderTR2: Found " << n << " StaticMeshes!\n";
    else
        Log::get(LOG_INFO) << "LoaderTR2: No StaticMeshes in this level?!\n";
}

// ---------------------------------------------------------------------------
// Moveables

void LoaderTR2::loadAngleSet(BoneFrame* bf, BinaryReader& frame, unsigned short numMeshes,
                             unsigned short startingMesh, unsigned int meshTree,
                             unsigned int numMeshTrees, std::vector<int> meshTrees) {
    auto word = [&frame]() {
        uint16_t v;
        if (!memU16(frame, v))
            throw RecordEnded();
        return v;
    };
    for (unsigned int i = 0; i < numMeshes; i++) {
        int mesh = int(startingMesh) + int(i);
        glm::vec3 offset(0.0f);
        char flag = 2;
        if (i > 0) {
            uint64_t node = uint64_t(meshTree) + 4 * uint64_t(i - 1);
            if ((node + 4 > numMeshTrees) || (node + 4 > meshTrees.size()))
                throw RecordEnded();
            flag = char(meshTrees[node] & 0xFF);
            offset = glm::vec3(meshTrees[node + 1], meshTrees[node + 2], meshTrees[node + 3]);
        }

        uint16_t a = word();
        unsigned int x = 0, y = 0, z = 0;
        switch (a & 0xC000) {
        case 0x0000: {
            uint16_t b = word();
            x = (a >> 4) & 0x3FF;
            y = ((a << 6) & 0x3FF) | (b >> 10);
            z = b & 0x3FF;
            break;
        }
        case 0x4000:
            x = a & 0x03FF;
            break;
        case 0x8000:
            y = a & 0x03FF;
            break;
        default:
            z = a & 0x03FF;
            break;
        }
        bf->add(new BoneTag(mesh, offset, glm::vec3(angleUnits(x), angleUnits(y), angleUnits(z)),
                            flag));
    }
}

BoneFrame* LoaderTR2::loadFrame(BinaryReader& frame, unsigned short numMeshes,
                                unsigned short startingMesh, unsigned int meshTree,
                                unsigned int numMeshTrees, std::vector<int> meshTrees) {
    auto word = [&frame]() {
        uint16_t v;
        if (!memU16(frame, v))
            throw RecordEnded();
        return static_cast<int16_t>(v);
    };
    for (int i = 0; i < 6; i++)
        word();
    float x = word();
    float y = word();
    float z = word();
    std::unique_ptr<BoneFrame> bf(new BoneFrame(glm::vec3(x, y, z)));
    loadAngleSet(bf.get(), frame, numMeshes, startingMesh, meshTree, numMeshTrees,
                 std::move(meshTrees));
    return bf.release();
}

void LoaderTR2::loadMoveables() {
    auto listMessage = [](uint32_t n, const char* name) {
        if (n > 0)
            Log::get(LOG_INFO) << "LoaderTR2: Found " << n << " " << name << "!\n";
        else
            Log::get(LOG_INFO) << "LoaderTR2: No " << name << " in this level?!\n";
    };

    require(4);
    uint32_t n = file.readU32();
    require(uint64_t(n) * 32);
    std::vector<Animation_t> animations;
    animations.reserve(n);
    for (uint32_t i = 0; i < n; i++) {
        uint32_t frameOffset = file.readU32();
        uint8_t frameRate = file.readU8();
        uint8_t frameSize = file.readU8();
        uint16_t stateID = file.readU16();
        file.seek(file.tell() + 8);
        uint16_t f[8];
        for (auto& v : f)
            v = file.readU16();
        animations.emplace_back(frameOffset, frameRate, frameSize, stateID, f[0], f[1], f[2], f[3],
                                f[4], f[5], f[6], f[7]);
    }
    listMessage(n, "Animations");

    require(4);
    n = file.readU32();
    require(uint64_t(n) * 6);
    std::vector<StateChange_t> stateChanges;
    stateChanges.reserve(n);
    for (uint32_t i = 0; i < n; i++) {
        uint16_t s = file.readU16();
        uint16_t c = file.readU16();
        uint16_t d = file.readU16();
        stateChanges.emplace_back(s, c, d);
    }
    listMessage(n, "StateChanges");

    require(4);
    n = file.readU32();
    require(uint64_t(n) * 8);
    std::vector<AnimDispatch_t> dispatches;
    dispatches.reserve(n);
    for (uint32_t i = 0; i < n; i++) {
        int16_t low = file.read16();
        int16_t high = file.read16();
        int16_t next = file.read16();
        int16_t frame = file.read16();
        dispatches.emplace_back(low, high, next, frame);
    }
    listMessage(n, "AnimationDispatches");

    require(4);
    n = file.readU32();
    require(uint64_t(n) * 2);
    std::vector<int16_t> commands;
    commands.reserve(n);
    for (uint32_t i = 0; i < n; i++)
        commands.push_back(file.read16());
    listMessage(n, "AnimationCommands");

    require(4);
    uint32_t numMeshTrees = file.readU32();
    require(uint64_t(numMeshTrees) * 4);
    std::vector<int> meshTrees;
    meshTrees.reserve(numMeshTrees);
    for (uint32_t i = 0; i < numMeshTrees; i++)
        meshTrees.push_back(file.read32());
    listMessage(numMeshTrees, "MeshTrees");

    require(4);
    uint32_t numFrames = file.readU32();
    require(uint64_t(numFrames) * 2);
    std::vector<char> frames;
    frames.reserve(size_t(numFrames) * 2);
    for (uint32_t i = 0; i < numFrames; i++) {
        uint16_t w = file.readU16();
        frames.push_back(char(w & 0xFF));
        frames.push_back(char(w >> 8));
    }
    listMessage(numFrames, "Frames");

    require(4);
    uint32_t numMoveables = file.readU32();
    require(uint64_t(numMoveables) * 18);
    for (uint32_t i = 0; i < numMoveables; i++) {
        uint32_t objectID = file.readU32();
        uint16_t numMeshes = file.readU16();
        uint16_t startingMesh = file.readU16();
        uint32_t meshTree = file.readU32();
        uint32_t frameOffset = file.readU32();
        file.readU16();

        if (uint64_t(frameOffset) >= frames.size())
            continue;

        // Each key frame gets its own copy of the mesh trees.
        spend(uint64_t(numMeshTrees) * 4);
        std::unique_ptr<BoneFrame> bf;
        BinaryMemory mem(frames.data() + frameOffset,
                         static_cast<long long>(frames.size() - frameOffset));
        bool ended = false;
        try {
            bf.reset(loadFrame(mem, numMeshes, startingMesh, meshTree, numMeshTrees, meshTrees));
        } catch (RecordEnded&) {
            ended = true;
        }
        spend(uint64_t(mem.tell()));
        if (ended) {
            Log::get(LOG_DEBUG) << "LoaderTR2: Moveable " << objectID
                                << ": key frame or mesh tree past its data, skipped!\n";
            continue;
        }

        bool meshesExist = true;
        for (unsigned long b = 0; b < bf->size(); b++) {
            if (uint64_t(bf->get(b).getMeshIndex()) >= getWorld().sizeMesh())
                meshesExist = false;
        }
        if (!meshesExist) {
            Log::get(LOG_DEBUG) << "LoaderTR2: Moveable " << objectID << ": meshes " << startingMesh
                                << "+" << bf->size() << " past the " << getWorld().sizeMesh()
                                << " meshes, skipped!\n";
            continue;
        }

        auto af = new AnimationFrame();
        af->add(bf.release());
        auto model = new SkeletalModel(int(objectID));
        model->add(af);
        getWorld().addSkeletalModel(model);
    }
    listMessage(numMoveables, "Moveables");
}

// ---------------------------------------------------------------------------
// Sprites, cameras, items, boxes

void LoaderTR2::loadSprites() {
    require(4);
    uint32_t numSpriteTextures = file.readU32();
    require(uint64_t(numSpriteTextures) * 16);
    for (uint32_t i = 0; i < numSpriteTextures; i++) {
        uint16_t tile = file.readU16();
        uint8_t x = file.readU8();
        uint8_t y = file.readU8();
        uint16_t width = file.readU16();
        uint16_t height = file.readU16();
        file.read16();
        file.read16();
        file.read16();
        file.read16();
        getWorld().addSprite(new Sprite(tile, x, y, width, height));
    }

    require(4);
    uint32_t numSpriteSequences = file.readU32();
    require(uint64_t(numSpriteSequences) * 8);
    unsigned int droppedSequences = 0;
    for (uint32_t i = 0; i < numSpriteSequences; i++) {
        int32_t objectID = file.read32();
        int16_t negativeLength = file.read16();
        int16_t offset = file.read16();
        if ((negativeLength >= 0) || (offset < 0) ||
            (int64_t(offset) - negativeLength > int64_t(numSpriteTextures))) {
            if (droppedSequences++ < namedDrops)
                Log::get(LOG_DEBUG)
                    << "LoaderTR2: SpriteSequence " << objectID << " (" << negativeLength << ", "
                    << offset << ") names sprites past the " << numSpriteTextures << ", dropped!\n";
            continue;
        }
        getWorld().addSpriteSequence(new SpriteSequence(objectID, offset, -negativeLength));
    }
    if (droppedSequences > namedDrops)
        Log::get(LOG_DEBUG) << "LoaderTR2: " << droppedSequences - namedDrops
                            << " more SpriteSequences naming sprites past the " << numSpriteTextures
                            << " dropped!\n";

    if ((numSpriteTextures > 0) || (numSpriteSequences > 0))
        Log::get(LOG_INFO) << "LoaderTR2: Found " << numSpriteTextures << " Sprites in "
                           << numSpriteSequences << " Sequences!\n";
    else
        Log::get(LOG_INFO) << "LoaderTR2: No Sprites in this level?!\n";
}

void LoaderTR2::loadCameras() {
    require(4);
    uint32_t n = file.readU32();
    require(uint64_t(n) * 16);
    for (uint32_t i = 0; i < n; i++) {
        file.read32();
        file.read32();
        file.read32();
        file.read16();
        file.seek(file.tell() + 2);
    }

    if (n > 0)
        Log::get(LOG_INFO) << "LoaderTR2: Found " << n << " Cameras, unimplemented!\n";
}

void LoaderTR2::loadBoxesOverlapsZones() {
    skipBoxesOverlapsZones(8, 10 * 2);
}

void LoaderTR2::skipBoxesOverlapsZones(uint64_t boxBytes, uint64_t zoneBytesPerBox) {
    require(4);
    uint32_t numBoxes = file.readU32();
    skip(uint64_t(numBoxes) * boxBytes);

    require(4);
    uint32_t numOverlaps = file.readU32();
    require(uint64_t(numOverlaps) * 2);
    uint32_t lists = 0;
    for (uint32_t i = 0; i < numOverlaps; i++) {
        if ((file.readU16() & 0x8000) != 0)
            lists++;
    }

    skip(uint64_t(numBoxes) * zoneBytesPerBox);

    if ((numBoxes > 0) || (numOverlaps > 0))
        Log::get(LOG_INFO) << logPrefix << "Found NPC NavigationHints (" << numBoxes << ", "
                           << numOverlaps << ", " << lists << "), unimplemented!\n";
    else
        Log::get(LOG_INFO) << logPrefix << "No NPC NavigationHints in this level?!\n";
}

void LoaderTR2::loadItems() {
    readItems(true);
}

void LoaderTR2::readItems(bool secondIntensity) {
    const uint64_t recordBytes = secondIntensity ? 24 : 22;
    require(4);
    uint32_t n = file.readU32();
    require(uint64_t(n) * recordBytes);
    for (uint32_t i = 0; i < n; i++) {
        int16_t objectID = file.read16();
        int16_t room = file.read16();
        int32_t x = file.read32();
        int32_t y = file.read32();
        int32_t z = file.read32();
        uint16_t angle = file.readU16();
        file.read16();
        if (secondIntensity)
            file.read16();
        file.readU16();

        getWorld().addEntity(new Entity(objectID, room, glm::vec3(x, y, z),
                                        glm::vec3(0.0f, quarterTurns(angle), 0.0f)));
        if (objectID == 0)
            Game::setLara(long(getWorld().sizeEntity()) - 1);
    }

    if (n > 0)
        Log::get(LOG_INFO) << logPrefix << "Found " << n << " Items!\n";
    else
        Log::get(LOG_INFO) << logPrefix << "No Items in this level?!\n";
}

void LoaderTR2::loadCinematicFrames() {
    require(2);
    uint16_t n = file.readU16();
    require(uint64_t(n) * 16);
    for (unsigned int i = 0; i < n; i++) {
        for (int k = 0; k < 8; k++)
            file.read16();
    }

    if (n > 0)
        Log::get(LOG_INFO) << "LoaderTR2: Found " << n << " CinematicFrames, unimplemented!\n";
}

void LoaderTR2::loadDemoData() {
    require(2);
    uint16_t n = file.readU16();
    require(n);
    for (unsigned int i = 0; i < n; i++)
        file.readU8();

    if (n > 0)
        Log::get(LOG_INFO) << "LoaderTR2: Found " << n << " bytes DemoData, unimplemented!\n";
}

// ---------------------------------------------------------------------------
// Sound

void LoaderTR2::loadSoundSources() {
    require(4);
    uint32_t n = file.readU32();
    require(uint64_t(n) * 16);
    for (uint32_t i = 0; i < n; i++) {
        int32_t x = file.read32();
        int32_t y = file.read32();
        int32_t z = file.read32();
        uint16_t id = file.readU16();
        uint16_t flags = file.readU16();
        SoundManager::addSoundSource(glm::vec3(x, y, z), id, flags);
    }

    if (n > 0)
        Log::get(LOG_INFO) << "LoaderTR2: Found " << n << " SoundSources\n";
    else
        Log::get(LOG_INFO) << "LoaderTR2: No SoundSources in this level?!\n";
}

void LoaderTR2::loadSoundMap() {
    require(370 * 2);
    for (int i = 0; i < 370; i++)
        SoundManager::addSoundMapEntry(file.read16());
}

void LoaderTR2::loadSoundDetails() {
    require(4);
    uint32_t n = file.readU32();
    require(uint64_t(n) * 8);
    for (uint32_t i = 0; i < n; i++) {
        uint16_t sample = file.readU16();
        uint16_t volume = file.readU16();
        file.readU16();
        file.readU16();
        SoundManager::addSoundDetail(sample, volume / 32767.0f);
    }

    if (n > 0)
        Log::get(LOG_INFO) << "LoaderTR2: Found " << n << " SoundDetails\n";
    else
        Log::get(LOG_INFO) << "LoaderTR2: No SoundDetails in this level?!\n";
}

void LoaderTR2::loadSampleIndices() {
    require(4);
    uint32_t n = file.readU32();
    require(uint64_t(n) * 4);
    for (uint32_t i = 0; i < n; i++)
        SoundManager::addSampleIndex(static_cast<int>(file.readU32()));

    if (n > 0)
        Log::get(LOG_INFO) << "LoaderTR2: Found " << n << " SampleIndices\n";
    else
        Log::get(LOG_INFO) << "LoaderTR2: No SampleIndices in this level?!\n";
}

void LoaderTR2::loadExternalSoundFile(std::string f) {
    size_t separator = f.find_last_of("/\\");
    std::string path;
    if (separator != std::string::npos)
        path = f.substr(0, separator + 1) + "MAIN.SFX";
    else
        path = "MAIN.SFX";

    // A reader of its own: the level's file stays with the level.
    BinaryFile sfx;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || (sfx.open(path) != 0)) {
        Log::get(LOG_INFO) << "LoaderTR2: Can't open \"" << path << "\"!\n";
        return;
    }

    Log::get(LOG_INFO) << "LoaderTR2: Loading \"" << path << "\"\n";
    int n = loadSoundFiles(sfx, 0);
    if (n > 0)
        Log::get(LOG_INFO) << "LoaderTR2: Loaded " << n << " SoundSamples\n";
    else if (n == 0)
        Log::get(LOG_INFO) << "LoaderTR2: No SoundSamples found!\n";
    else
        Log::get(LOG_ERROR) << "LoaderTR2: Error loading SoundSamples!\n";
}

int LoaderTR2::loadSoundFiles(BinaryReader& sfx, unsigned int count) {
    // Samples are read in steps, so a size word promising more than the data
    // holds never allocates more than is there.
    const uint64_t step = 1 << 20;

    int i = 0;
    while (!sfx.eof() && ((count == 0) || (unsigned(i) < count))) {
        long long start = sfx.tell();
        char tag[5] = {0, 0, 0, 0, 0};
        sfx.read(tag, 4);
        if ((sfx.tell() - start != 4) || (std::strncmp(tag, "RIFF", 4) != 0)) {
            Log::get(LOG_DEBUG) << "LoaderTR2: SoundSamples invalid! (" << i << ", \"" << tag
                                << "\" != \"RIFF\")\n";
            return -1;
        }

        uint32_t riffSize = sfx.readU32();
        uint64_t total = uint64_t(riffSize) + 8;
        if ((sfx.tell() - start != 8) || (total > 0xFFFFFFFFull)) {
            Log::get(LOG_DEBUG) << "LoaderTR2: SoundSample " << i << " has no valid size!\n";
            return -1;
        }

        sfx.seek(start);
        std::vector<unsigned char> buffer;
        uint64_t got = 0;
        while (got < total) {
            uint64_t chunk = std::min(step, total - got);
            buffer.resize(got + chunk);
            long long before = sfx.tell();
            sfx.read(reinterpret_cast<char*>(buffer.data() + got), int(chunk));
            if (uint64_t(sfx.tell() - before) != chunk) {
                Log::get(LOG_DEBUG) << "LoaderTR2: SoundSample " << i << " (" << total
                                    << " bytes) runs past the end of the data!\n";
                return -1;
            }
            got += chunk;
        }

        if (Sound::loadBuffer(buffer.data(), static_cast<unsigned int>(total)) < 0) {
            Log::get(LOG_DEBUG) << "LoaderTR2: SoundSample " << i << " was refused!\n";
            return -1;
        }
        i++;
    }
    return i;
}

// ---------------------------------------------------------------------------
// Validation

void LoaderTR2::validateLevel() {
    World& world = getWorld();

    unsigned long droppedSprites = 0;
    for (auto& p : pendingRoomSprites) {
        unsigned long sprite = static_cast<unsigned long>(p.sprite->getSpriteIndex());
        if ((sprite >= world.sizeSprite()) || (p.room >= world.sizeRoom())) {
            delete p.sprite;
            droppedSprites++;
        } else {
            world.getRoom(p.room)->addSprite(p.sprite);
        }
    }
    pendingRoomSprites.clear();
    if (droppedSprites > 0)
        Log::get(LOG_DEBUG) << "LoaderTR2: Dropped " << droppedSprites
                            << " room sprites naming none of the " << world.sizeSprite()
                            << " sprites!\n";

    // Object texture numbers: faces naming no tile are dropped when their mesh
    // is prepared; animated ranges naming one are dropped here.
    int tiles = TextureManager::numTiles();
    unsigned long droppedRanges = 0;
    int animation = 0;
    for (auto& range : pendingAnimations) {
        bool valid = std::all_of(range.begin(), range.end(),
                                 [tiles](int t) { return (t >= 0) && (t < tiles); });
        if (!valid) {
            droppedRanges++;
            continue;
        }
        for (int t : range)
            TextureManager::addAnimatedTile(animation, t);
        animation++;
    }
    pendingAnimations.clear();
    if (droppedRanges > 0)
        Log::get(LOG_DEBUG) << "LoaderTR2: Dropped " << droppedRanges
                            << " Animated Textures naming none of the " << tiles << " Textiles!\n";

    unsigned long badFaces = 0;
    auto countBad = [&](const std::vector<unsigned int>& faceTiles) {
        for (unsigned int t : faceTiles) {
            if (t >= unsigned(tiles))
                badFaces++;
        }
    };
    for (unsigned long i = 0; i < world.sizeRoom(); i++)
        countBad(world.getRoom(i)->getRoomMesh().getFaceTextures());
    for (unsigned long i = 0; i < world.sizeMesh(); i++)
        countBad(world.getMesh(i)->getFaceTextures());
    if (badFaces > 0)
        Log::get(LOG_DEBUG) << "LoaderTR2: " << badFaces << " polygons name none of the " << tiles
                            << " Textiles, not drawn!\n";

    unsigned long badPages = 0;
    for (int i = 0; i < tiles; i++) {
        if (unsigned(TextureManager::getTile(i)->getTexture()) >= texturePages)
            badPages++;
    }
    for (unsigned long i = 0; i < world.sizeSprite(); i++) {
        if (unsigned(world.getSprite(i)->getTexture()) >= texturePages)
            badPages++;
    }
    if (badPages > 0)
        Log::get(LOG_DEBUG) << "LoaderTR2: " << badPages
                            << " Textiles and Sprites name none of the " << texturePages
                            << " Textures, not drawn!\n";
}
