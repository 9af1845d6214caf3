#include "loader/LoaderTR1.h"

#include <algorithm>
#include <vector>

#include "Log.h"
#include "RoomMesh.h"
#include "SkeletalModel.h"
#include "SoundManager.h"
#include "TextureManager.h"
#include "World.h"
#include "loader/LevelMemory.h"
#include "system/Sound.h"
#include "utils/strings.h"

namespace {

bool tr1Version(uint32_t v) {
    return v == 32;
}

// What the audio layer keeps of the sample image at `data`: its RIFF size,
// bounded by the `size` bytes there.
uint64_t sampleBytes(const char* data, uint64_t size) {
    if (size < 8)
        return size;
    BinaryMemory header(data + 4, 4);
    return std::min<uint64_t>(uint64_t(header.readU32()) + 8, size);
}

} // namespace

int LoaderTR1::load(std::string f) {
    logPrefix = "LoaderTR1: ";
    unfinishedBusiness = stringEndsWith(f, ".tub", false);
    return readLevel(f, tr1Version, tr1Sections(), false);
}

std::vector<LoaderTR2::Section> LoaderTR1::tr1Sections() {
    auto own = [](const char* name, void (LoaderTR1::*s)(), auto pass) {
        return Section{name, static_cast<void (LoaderTR2::*)()>(s), pass};
    };
    auto passSamples = [](SectionWalk& walk, const LevelRecords& records) {
        walk.advance(walk.count(4)); // the sample block
        passSampleIndices(walk, records);
    };
    return levelSections(
        {own("Unfinished Business check", &LoaderTR1::noteUnfinishedBusiness, nullptr),
         own("Palette", &LoaderTR1::loadPaletteAfterSprites, passPalette),
         own("Palette", &LoaderTR1::loadPaletteAfterItems, passPalette),
         own("SoundSamples", &LoaderTR1::loadSoundSamples, +passSamples), false});
}

void LoaderTR1::noteUnfinishedBusiness() {
    paletteRead = false;
    if (unfinishedBusiness)
        Log::get(LOG_INFO) << "LoaderTR1: Detected Unfinished Business level!\n";
}

void LoaderTR1::loadPaletteAfterSprites() {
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

    if (paletteHere) {
        loadPalette();
        paletteRead = true;
    }
}

void LoaderTR1::loadPaletteAfterItems() {
    if (!paletteRead)
        loadPalette();
}

long long LoaderTR1::restEnd(long long start, bool paletteFirst) {
    // Walks the sections after the sprites, with the palette in one of its
    // two places, without building anything.
    SectionWalk walk{file, static_cast<uint64_t>(start), static_cast<uint64_t>(fileSize)};
    auto paletteHere = static_cast<void (LoaderTR2::*)()>(&LoaderTR1::loadPaletteAfterSprites);
    auto paletteLater = static_cast<void (LoaderTR2::*)()>(&LoaderTR1::loadPaletteAfterItems);
    bool afterSprites = false;
    for (const Section& s : tr1Sections()) {
        if (s.read == paletteHere)
            afterSprites = true;
        bool otherPalette = (s.read == (paletteFirst ? paletteLater : paletteHere));
        if (afterSprites && !otherPalette && (s.pass != nullptr))
            s.pass(walk, recordsTR1);
    }

    file.seek(start);
    return walk.ok ? static_cast<long long>(walk.pos) : -1;
}

void LoaderTR1::loadPalette() {
    require(LevelRecords::palette8);
    for (int i = 0; i < 256; i++) {
        // 6-bit values: times 4, kept to 8 bits.
        uint8_t r = uint8_t(file.readU8() * 4);
        uint8_t g = uint8_t(file.readU8() * 4);
        uint8_t b = uint8_t(file.readU8() * 4);
        TextureManager::setPalette(i, glm::vec4(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f));
    }
}

void LoaderTR1::loadTextures() {
    uint32_t n = readPageCount(LevelRecords::page8);
    texturePages = n;

    std::vector<unsigned char> page(LevelRecords::page8);
    for (uint32_t i = 0; i < n; i++) {
        file.read(reinterpret_cast<char*>(page.data()), static_cast<int>(page.size()));
        TextureManager::addIndexedTexture(page.data(), 256, 256);
    }

    logFound(n, "Textures", logPrefix);
}

void LoaderTR1::loadRoomLights() {
    readRoomLights(recordsTR1);
}

void LoaderTR1::loadRoomStaticMeshes(std::vector<StaticModel*>& staticModels) {
    readRoomStaticMeshes(staticModels, recordsTR1);
}

void LoaderTR1::loadRoomVertex(RoomVertexTR2& vert) {
    require(recordsTR1.roomVertex);
    vert.x = file.read16();
    vert.y = file.read16();
    vert.z = file.read16();
    vert.light1 = vert.light2 = file.read16();
    vert.attributes = 0;
}

void LoaderTR1::loadBoxesOverlapsZones() {
    skipBoxesOverlapsZones(recordsTR1);
}

void LoaderTR1::loadItems() {
    readItems(recordsTR1);
}

void LoaderTR1::loadSoundMap() {
    readSoundMap(recordsTR1);
}

int LoaderTR1::getPaletteIndex(unsigned short index) {
    // The palette has 256 entries; only the low byte can name one.
    return index & 0xFF;
}

void LoaderTR1::loadAngleSet(BoneFrame* bf, BinaryReader& frame, unsigned short numMeshes,
                             unsigned short startingMesh, unsigned int meshTree,
                             unsigned int numMeshTrees, std::vector<int> meshTrees) {
    (void)numMeshes; // the key frame says how many bones it has
    uint16_t count = recordWord(frame);
    for (unsigned int i = 0; i < count; i++) {
        BonePlace place = bonePlace(i, startingMesh, meshTree, numMeshTrees, meshTrees);
        uint16_t low = recordWord(frame);
        uint16_t high = recordWord(frame);
        unsigned int x = (high >> 4) & 0x3FF;
        unsigned int y = ((high << 6) & 0x3FF) | (low >> 10);
        unsigned int z = low & 0x3FF;
        addBone(bf, place, x, y, z);
    }
}

void LoaderTR1::loadSoundSamples() {
    std::vector<char> block;
    readBlock(block, readCount<uint32_t>(1, recordMemory::none)); // claimed whole
    uint32_t blockSize = static_cast<uint32_t>(block.size());

    bool audio = true, counted = true; // samples are tried while both hold
    sampleDrops.closeWith("LoaderTR1: ", " more SoundSamples did not load!\n");
    uint32_t n = readRecords<uint32_t>(
        LevelRecords::sampleIndex, recordMemory::sampleIndex, [&](uint32_t i) {
            uint32_t offset = file.readU32();
            // Sample number i names the buffer of its own sample, or none: a
            // sample that does not load must not shift the later ones.
            int buffer = -1;
            if (offset >= blockSize) {
                sampleDrops.drop() << "LoaderTR1: SoundSample " << i << " at " << offset
                                   << " lies past the " << blockSize << " bytes of samples!\n";
            } else if (audio && counted) {
                // Without an audio device every sample would be refused alike: the
                // first one tells, the others are not tried.
                BinaryMemory sample(block.data() + offset,
                                    static_cast<long long>(blockSize - offset));
                uint64_t image = sampleBytes(block.data() + offset, blockSize - offset);
                claim(image);
                // loadSoundFiles names the reason as a dropped sample.
                unsigned long named = sampleDrops.size();
                int loaded = loadSoundFiles(sample, 1, i);
                // Each name costs its image, loaded or refused by the samples'
                // own budget: names over and over cannot multiply the file.
                spend(std::max(image, uint64_t(sample.tell())));
                if (loaded == 1)
                    buffer = Sound::numBuffers() - 1;
                else if (loaded == samplesWithoutAudio)
                    audio = false;
                else if (loaded == samplesTooMany) // said once by loadSoundFiles
                    counted = false;
                else
                    (sampleDrops.size() > named ? sampleDrops.again() : sampleDrops.drop())
                        << "LoaderTR1: SoundSample " << i << " did not load!\n";
            }
            SoundManager::addSampleIndex(buffer);
        });
    sampleDrops.close();
    if (!audio)
        Log::get(LOG_INFO) << "LoaderTR1: No audio device, SoundSamples not loaded!\n";

    logSummary(n, " SoundSamples", "No SoundSamples in this level?!", logPrefix);
}
