#include "loader/LoaderTR1.h"

#include <algorithm>

#include <memory>
#include <vector>

#include <glm/gtc/constants.hpp>

#include "Entity.h"
#include "Game.h"
#include "Log.h"
#include "Room.h"
#include "RoomData.h"
#include "RoomMesh.h"
#include "SkeletalModel.h"
#include "SoundManager.h"
#include "TextureManager.h"
#include "World.h"
#include "system/Sound.h"
#include "utils/strings.h"

namespace {

float quarterTurns(uint16_t angle) {
    return (angle >> 14) * glm::half_pi<float>();
}

float angleUnits(unsigned int v) {
    return v * glm::two_pi<float>() / 1024.0f;
}

bool tr1Version(uint32_t v) {
    return v == 32;
}

} // namespace

int LoaderTR1::load(std::string f) {
    logPrefix = "LoaderTR1: ";
    int result = openLevel(f, tr1Version);
    if (result != loadOk)
        return result;

    bool unfinishedBusiness = stringEndsWith(f, ".tub", false);
    if (unfinishedBusiness)
        Log::get(LOG_INFO) << "LoaderTR1: Detected Unfinished Business level!\n";

    try {
        loadTextures();
        skip(4);
        loadRooms();
        loadFloorData();
        loadMeshes();
        loadMoveables();
        loadStaticMeshes();
        loadTextiles();
        loadSprites();

        // The name's ending decides where the palette is, unless the file says
        // otherwise: some levels break the rule (the PC demo is ".PHD" with its
        // palette here, a renamed UB level the other way round).
        // A layout fits best when it walks to the file's exact end, less well
        // when it stays inside the file (bytes may follow the last section).
        long long here = file.tell();
        long long endHere = restEnd(here, true);
        long long endLater = restEnd(here, false);
        auto fit = [this](long long end) { return (end == fileSize) ? 2 : ((end >= 0) ? 1 : 0); };
        bool paletteHere = unfinishedBusiness;
        int preferred = fit(unfinishedBusiness ? endHere : endLater);
        int other = fit(unfinishedBusiness ? endLater : endHere);
        if (other > preferred) {
            paletteHere = !unfinishedBusiness;
            if (paletteHere)
                Log::get(LOG_INFO) << "LoaderTR1: Palette found after the sprites, not after "
                                      "the items!\n";
            else
                Log::get(LOG_INFO) << "LoaderTR1: Palette found after the items, not after the "
                                      "sprites!\n";
        }

        if (paletteHere)
            loadPalette();

        loadCameras();
        loadSoundSources();
        loadBoxesOverlapsZones();
        loadAnimatedTextures();
        loadItems();
        skip(8192);

        if (!paletteHere)
            loadPalette();

        loadCinematicFrames();
        loadDemoData();
        loadSoundMap();
        loadSoundDetails();
        loadSoundSamples();
    } catch (FileEnded&) {
        return loadFileEnded;
    } catch (FileDamaged&) {
        return loadDamaged;
    }

    validateLevel();
    return loadOk;
}

long long LoaderTR1::restEnd(long long start, bool paletteFirst) {
    // Walks the counts of the remaining sections without building anything.
    uint64_t pos = static_cast<uint64_t>(start);
    uint64_t size = static_cast<uint64_t>(fileSize);
    bool ok = true;
    auto advance = [&](uint64_t bytes) {
        if (ok && (bytes <= size - pos))
            pos += bytes;
        else
            ok = false;
    };
    auto count32 = [&]() -> uint64_t {
        if (!ok || (size - pos < 4)) {
            ok = false;
            return 0;
        }
        file.seek(static_cast<long long>(pos));
        pos += 4;
        return file.readU32();
    };
    auto count16 = [&]() -> uint64_t {
        if (!ok || (size - pos < 2)) {
            ok = false;
            return 0;
        }
        file.seek(static_cast<long long>(pos));
        pos += 2;
        return file.readU16();
    };

    if (paletteFirst)
        advance(768);
    advance(count32() * 16); // cameras
    advance(count32() * 16); // sound sources
    uint64_t boxes = count32();
    advance(boxes * 20);
    advance(count32() * 2);  // overlaps
    advance(boxes * 12);     // zones
    advance(count32() * 2);  // animated textures
    advance(count32() * 22); // items
    advance(8192);
    if (!paletteFirst)
        advance(768);
    advance(count16() * 16); // cinematic frames
    advance(count16());      // demo data
    advance(256 * 2);        // sound map
    advance(count32() * 8);  // sound details
    advance(count32());      // sample block
    advance(count32() * 4);  // sample offsets

    file.seek(start);
    return ok ? static_cast<long long>(pos) : -1;
}

void LoaderTR1::loadPalette() {
    require(256 * 3);
    for (int i = 0; i < 256; i++) {
        // 6-bit values: times 4, kept to 8 bits.
        uint8_t r = uint8_t(file.readU8() * 4);
        uint8_t g = uint8_t(file.readU8() * 4);
        uint8_t b = uint8_t(file.readU8() * 4);
        TextureManager::setPalette(i, glm::vec4(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f));
    }
}

void LoaderTR1::loadTextures() {
    require(4);
    uint32_t n = file.readU32();
    require(uint64_t(n) * 65536);
    texturePages = n;

    std::vector<unsigned char> page(65536);
    for (uint32_t i = 0; i < n; i++) {
        file.read(reinterpret_cast<char*>(page.data()), static_cast<int>(page.size()));
        TextureManager::addIndexedTexture(page.data(), 256, 256);
    }

    if (n > 0)
        Log::get(LOG_INFO) << "LoaderTR1: Found " << n << " Textures!\n";
    else
        Log::get(LOG_INFO) << "LoaderTR1: No Textures in this level?!\n";
}

void LoaderTR1::loadRoomLights() {
    require(2 + 2);
    file.read16();
    uint16_t n = file.readU16();
    require(uint64_t(n) * 18);
    for (unsigned int i = 0; i < n; i++) {
        file.read32();
        file.read32();
        file.read32();
        file.readU16();
        file.readU32();
    }
}

void LoaderTR1::loadRoomStaticMeshes(std::vector<StaticModel*>& staticModels) {
    require(2);
    uint16_t n = file.readU16();
    require(uint64_t(n) * 18);
    for (unsigned int i = 0; i < n; i++) {
        int32_t x = file.read32();
        int32_t y = file.read32();
        int32_t z = file.read32();
        uint16_t rotation = file.readU16();
        file.readU16();
        uint16_t id = file.readU16();
        staticModels.push_back(new StaticModel(glm::vec3(x, y, z), quarterTurns(rotation), id));
    }
}

void LoaderTR1::loadRoomVertex(RoomVertexTR2& vert) {
    require(8);
    vert.x = file.read16();
    vert.y = file.read16();
    vert.z = file.read16();
    vert.light1 = vert.light2 = file.read16();
    vert.attributes = 0;
}

void LoaderTR1::loadBoxesOverlapsZones() {
    skipBoxesOverlapsZones(20, 6 * 2);
}

// TR1's item records have one intensity word, not two.
void LoaderTR1::loadItems() {
    readItems(false);
}

void LoaderTR1::loadSoundMap() {
    require(256 * 2);
    for (int i = 0; i < 256; i++)
        SoundManager::addSoundMapEntry(file.read16());
}

int LoaderTR1::getPaletteIndex(unsigned short index) {
    // The palette has 256 entries; only the low byte can name one.
    return index & 0xFF;
}

void LoaderTR1::loadAngleSet(BoneFrame* bf, BinaryReader& frame, unsigned short numMeshes,
                             unsigned short startingMesh, unsigned int meshTree,
                             unsigned int numMeshTrees, std::vector<int> meshTrees) {
    (void)numMeshes; // the key frame says how many bones it has
    auto word = [&frame]() {
        long long before = frame.tell();
        uint16_t v = frame.readU16();
        if (frame.tell() - before != 2)
            throw RecordEnded();
        return v;
    };
    {
        uint16_t count = word();
        for (unsigned int i = 0; i < count; i++) {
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

            uint16_t low = word();
            uint16_t high = word();
            unsigned int x = (high >> 4) & 0x3FF;
            unsigned int y = ((high << 6) & 0x3FF) | (low >> 10);
            unsigned int z = low & 0x3FF;
            bf->add(new BoneTag(mesh, offset,
                                glm::vec3(angleUnits(x), angleUnits(y), angleUnits(z)), flag));
        }
    }
}

void LoaderTR1::loadSoundSamples() {
    require(4);
    uint32_t blockSize = file.readU32();
    require(blockSize);
    std::vector<char> block(blockSize);
    // In pieces an int can count, though require() has bounded it by the file.
    for (size_t done = 0; done < block.size();) {
        size_t piece = std::min<size_t>(block.size() - done, size_t(1) << 30);
        file.read(block.data() + done, static_cast<int>(piece));
        done += piece;
    }

    require(4);
    uint32_t n = file.readU32();
    require(uint64_t(n) * 4);
    for (uint32_t i = 0; i < n; i++) {
        uint32_t offset = file.readU32();
        // Sample number i names the buffer of its own sample, or none: a
        // sample that does not load must not shift the later ones.
        int buffer = -1;
        if (offset < blockSize) {
            BinaryMemory sample(block.data() + offset, static_cast<long long>(blockSize - offset));
            int loaded = loadSoundFiles(sample, 1);
            spend(uint64_t(sample.tell()));
            if (loaded == 1)
                buffer = Sound::numBuffers() - 1;
            else
                Log::get(LOG_DEBUG) << "LoaderTR1: SoundSample " << i << " did not load!\n";
        } else {
            Log::get(LOG_DEBUG) << "LoaderTR1: SoundSample " << i << " at " << offset
                                << " lies past the " << blockSize << " bytes of samples!\n";
        }
        SoundManager::addSampleIndex(buffer);
    }

    if (n > 0)
        Log::get(LOG_INFO) << "LoaderTR1: Found " << n << " SoundSamples\n";
    else
        Log::get(LOG_INFO) << "LoaderTR1: No SoundSamples in this level?!\n";
}
