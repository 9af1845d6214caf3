#ifndef QUILLMOOR_LOADER_LEVELLAYOUT_H
#define QUILLMOOR_LOADER_LEVELLAYOUT_H

#include <cstdint>

// Sizes in bytes of the fixed-size records of a level file. The static
// members are the same in every game; the others differ, one table per game
// (recordsTR1, recordsTR2, recordsTR3 below). The section readers, the TR1
// palette search and the test level writer all take their sizes from here.
struct LevelRecords {
    // Palette and texture pages: the 8-bit palette (3 bytes a colour) and the
    // 8-bit pages of 256 by 256 pixels; TR2 and TR3 follow them with a 32-bit
    // palette and 16-bit pages.
    static constexpr uint64_t palette8 = 768;
    static constexpr uint64_t page8 = 65536;
    uint64_t palette32 = 1024;
    uint64_t page16 = 131072;

    // Rooms: the header (position, heights, data size), a quad and a
    // triangle (corners and texture word), a sprite, a portal and a sector;
    // a vertex, the words before the light count, a light and the intensity
    // words of a static object differ.
    static constexpr uint64_t roomHeader = 20;
    static constexpr uint64_t quad = 10;
    static constexpr uint64_t triangle = 8;
    static constexpr uint64_t roomSprite = 4;
    static constexpr uint64_t portal = 32;
    static constexpr uint64_t sector = 8;
    uint64_t roomVertex = 12;
    unsigned int roomLightHeaderWords = 3;
    uint64_t roomLight = 24;
    unsigned int roomStaticIntensityWords = 2;
    constexpr uint64_t roomStatic() const { return 16 + 2 * uint64_t(roomStaticIntensityWords); }

    // Meshes, moveables and the records that name them.
    static constexpr uint64_t meshVertex = 6;
    static constexpr uint64_t meshPointer = 4;
    static constexpr uint64_t animation = 32;
    static constexpr uint64_t stateChange = 6;
    static constexpr uint64_t animDispatch = 8;
    static constexpr uint64_t animCommand = 2;
    static constexpr uint64_t meshTree = 4;
    static constexpr uint64_t moveable = 18;
    static constexpr uint64_t staticMesh = 32;
    static constexpr uint64_t objectTexture = 20;
    static constexpr uint64_t spriteTexture = 16;
    static constexpr uint64_t spriteSequence = 8;

    // The sections after the sprites.
    static constexpr uint64_t camera = 16;
    static constexpr uint64_t soundSource = 16;
    static constexpr uint64_t overlap = 2;
    static constexpr uint64_t fixedBlock = 8192;
    static constexpr uint64_t cinematicFrame = 16;
    static constexpr uint64_t soundDetail = 8;
    static constexpr uint64_t sampleIndex = 4; // TR1: a sample's offset
    uint64_t box = 8;
    uint64_t zonesPerBox = 20;
    unsigned int itemIntensityWords = 2;
    constexpr uint64_t item() const { return 20 + 2 * uint64_t(itemIntensityWords); }
    uint64_t soundMapEntries = 370;

    // Data counted in 16-bit words: floor data, mesh data, key frames and
    // animated textures.
    static constexpr uint64_t word = 2;
};

namespace levelRecords {

constexpr LevelRecords tr1() {
    LevelRecords r;
    r.palette32 = 0;
    r.page16 = 0;
    r.roomVertex = 8;
    r.roomLightHeaderWords = 1;
    r.roomLight = 18;
    r.roomStaticIntensityWords = 1;
    r.box = 20;
    r.zonesPerBox = 12;
    r.itemIntensityWords = 1;
    r.soundMapEntries = 256;
    return r;
}

constexpr LevelRecords tr3() {
    LevelRecords r;
    r.roomLightHeaderWords = 2;
    return r;
}

} // namespace levelRecords

// What one level may make the program hold, whatever its counts claim: a
// sparse file can be large without taking disk space, so its size alone
// bounds nothing. The games use a few dozen texture pages at most.
namespace levelLimits {

constexpr uint32_t texturePages = 128;
// A page as the program holds it: 256 by 256 pixels of 32 bits.
constexpr uint64_t pageBytes = 256 * 256 * 4;

// One running budget for the texture pages, the blocks read whole (mesh data,
// key frames, samples) and the objects the records become (see
// loader/LevelMemory.h): heldMultiple times the bytes the file holds
// (heldBytes) plus heldSlack, at most inputLimits::levelDecodedBytes. The
// real levels make 3.5 to 3.7 times what they hold; a compressing file
// system reports a fraction of the data as held, so the multiple leaves
// room for a compression of more than ten to one, and the slack covers
// small levels.
constexpr uint64_t heldMultiple = 64;
constexpr uint64_t heldSlack = uint64_t(16) << 20;

// What the records decoded from memory (meshes, key frames, TR1 samples) may
// read together, however often they are named, and what the placeholders
// of bad mesh pointers take: decodeMultiple times the held bytes plus
// decodeSlack, at most inputLimits::levelRecordDecodeBytes. The real levels
// read 0.2 to 0.6 times what they hold, so 16 leaves room for a compression
// of more than twenty to one; more would let a file of bad pointers make a
// placeholder mesh for each.
constexpr uint64_t decodeMultiple = 16;
constexpr uint64_t decodeSlack = uint64_t(1) << 20;

} // namespace levelLimits

constexpr LevelRecords recordsTR1 = levelRecords::tr1();
constexpr LevelRecords recordsTR2 = LevelRecords();
constexpr LevelRecords recordsTR3 = levelRecords::tr3();

#endif
